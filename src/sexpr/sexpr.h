// A minimal S-expression reader for KiCad text: cuts keyword blocks and
// quoted strings out of a document without building a tree.
#pragma once

namespace velk::sexpr {}  // namespace velk::sexpr
