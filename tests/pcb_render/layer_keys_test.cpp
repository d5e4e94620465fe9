/*
 * Checks the fixed layer-to-key table and the two lookups built on it. find_fixed_layer_key
 * matches a layer name against the table exactly, and inner_layer_key builds a key for a layer the
 * table lacks.
 */
#include "pcb_render/layer_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velk {
namespace {

TEST(LayerKeys, FixedEntriesInRequestOrder) {
  // Joining every entry into one string makes the single comparison fail on any reordering,
  // addition or removal, not only on a wrong field.
  std::string order;
  for (const LayerKey& entry : kFixedLayerKeys) {
    order += std::string(entry.layer) + "=" + std::string(entry.key) + "/" +
             entry.side + " ";
  }
  EXPECT_EQ(order,
            "B.Fab=fabB/B B.Mask=maskB/B B.Cu=copperB/B B.SilkS=silkB/B "
            "F.Mask=maskF/F F.Cu=copperF/F F.SilkS=silkF/F F.Fab=fabF/F "
            "B.CrtYd=crtydB/B F.CrtYd=crtydF/F Edge.Cuts=edge/X ");
}

TEST(LayerKeys, LookupIsExact) {
  struct Case {
    const char* layer;
    const char* key;  // nullptr: no fixed entry
    char side;
  };
  const Case cases[] = {
      {"F.Cu", "copperF", 'F'},   {"Edge.Cuts", "edge", 'X'},
      {"B.CrtYd", "crtydB", 'B'}, {"f.cu", nullptr, 0},
      {"In1.Cu", nullptr, 0},     {"F.Silkscreen", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const Case& c : cases) {
    // The match is exact: a lowercase name, an inner layer, a longer spelling and the empty string
    // all return nullptr.
    const LayerKey* found = find_fixed_layer_key(c.layer);
    if (c.key == nullptr) {
      EXPECT_EQ(found, nullptr) << c.layer;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.layer;
    EXPECT_EQ(found->key, c.key);
    EXPECT_EQ(found->side, c.side);
  }
}

TEST(LayerKeys, InnerCopperKeys) {
  struct Case {
    const char* layer;
    const char* key;
  };
  // The expected keys are "copper" plus the name up to its first exact ".Cu", or the whole name
  // when none occurs. So "In1.Cu.Cu" stops at the first suffix, while "In1.cu" keeps its lowercase
  // tail.
  const Case cases[] = {
      {"In1.Cu", "copperIn1"},    {"In2.Cu", "copperIn2"},
      {"In30.Cu", "copperIn30"},  {"In.Cu", "copperIn"},
      {"In1.Cu.Cu", "copperIn1"}, {"In1.cu", "copperIn1.cu"},
      {".Cu", "copper"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inner_layer_key(c.layer), c.key) << c.layer;
  }
  EXPECT_EQ(kInnerLayerSide, 'I');
}

}  // namespace
}  // namespace velk
