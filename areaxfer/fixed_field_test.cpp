/*
 * Checks TrimmedLength over a table of texts and bounds, and CopyAt on a buffer filled with x
 * beforehand, where a byte written outside the field shows.
 */
#include "areaxfer/fixed_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace areaxfer {

namespace {

TEST(TrimmedLength, StopsAtTheBoundAndTheTerminator) {
  struct Case {
    std::string text;
    std::size_t bound;
    std::size_t expected;
  } const cases[] = {
      {"FILES   ", 8, 5}, {"FILES", 8, 5},      {"", 8, 0},       {"    ", 8, 0},
      {" A ", 8, 2},      {"ABCDEFGHIJ", 8, 8}, {"AB  CD", 8, 6}, {"AB  CD", 4, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimmedLength(c.text.c_str(), c.bound), c.expected) << '"' << c.text << '"';
  }
}

TEST(CopyAt, CopiesUpToTheTerminatorAndFillsWithZeroBytes) {
  char buffer[12];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(CopyAt(buffer, 2, "abc", 6), 8u);
  EXPECT_EQ(std::string(buffer, 12), std::string("xxabc\0\0\0xxxx", 12));
  EXPECT_EQ(CopyAt(buffer, 0, "abcdef", 3), 3u);
  // The b at index 3 is left from the first copy: a source that fills its places gets no zero byte
  // after it.
  EXPECT_EQ(std::string(buffer, 4), "abcb");
}

}  // namespace

}  // namespace areaxfer
