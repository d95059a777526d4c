#include <gtest/gtest.h>

#include <algorithm>

#include "intro/sine_table.h"

namespace zorvan::intro {
namespace {

TEST(SineTable, SamplesAndExtremes) {
  SineTable table{};
  FillSineTable(table);
  struct Sample {
    int first;
    std::vector<int> values;
  };
  const Sample samples[] = {
      {0, {126, 129, 132, 135, 138, 141, 144, 148}},
      {126, {132, 129, 126, 123}},
      {250, {108, 111, 114, 117, 120, 123}},  // the table does not close: 255 is 123
  };
  for (const Sample& s : samples) {
    for (size_t k = 0; k < s.values.size(); ++k) {
      EXPECT_EQ(table[s.first + k], s.values[k]) << "entry " << s.first + k;
    }
  }
  for (int i = 0; i < 256; ++i) {
    const bool atMin = i >= 189 && i <= 195;
    const bool atMax = i >= 61 && i <= 67;
    EXPECT_EQ(table[i] == 0, atMin) << "entry " << i;
    EXPECT_EQ(table[i] == 252, atMax) << "entry " << i;
  }
  EXPECT_EQ(*std::max_element(table.begin(), table.end()), 252);
}

}  // namespace
}  // namespace zorvan::intro
