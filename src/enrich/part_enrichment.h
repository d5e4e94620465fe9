// Part enrichment: price, stock and popularity of a board's parts, gathered
// from the sibling tools velk-wiki and velk-parts-search, cached per part.
#pragma once

namespace velk {}  // namespace velk
