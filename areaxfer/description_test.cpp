#include "areaxfer/description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "areaxfer/run_state.h"

namespace areaxfer {

namespace {

// The short description as it stands in its 64-byte field: up to its first
// NUL (the whole field when there is none), trailing blanks dropped, across
// the field's 16-byte quarters.
TEST(BuildDescription, TakesTheShortDescriptionUpToItsNulWithoutTrailingBlanks) {
  struct FieldCase {
    std::string field;  // the bytes from the field's start; the rest are zero
    std::string text;
  };
  const FieldCase cases[] = {
      {"a fine game", "a fine game"},
      {"trailing   ", "trailing"},
      {"  leading", "  leading"},
      {std::string(64, 'x'), std::string(64, 'x')},
      {std::string(63, 'y') + ' ', std::string(63, 'y')},
      {std::string(64, ' '), ""},
      {std::string("abc\0def   ghi", 13), "abc"},
      {std::string(15, 'q') + "  " + std::string("\0zz", 3), std::string(15, 'q')},
      {std::string(40, 'w') + std::string(24, ' '), std::string(40, 'w')},
      {"", ""},
  };
  for (const FieldCase& c : cases) {
    VBBSFileRecord record{};
    std::memcpy(record.description, c.field.data(), c.field.size());
    char loadBuffer[kDescriptionBufferSize];
    char text[kDescriptionBufferSize];
    std::memset(text, '#', sizeof text);
    std::size_t length = 0;
    EXPECT_FALSE(BuildDescription(record, "NONE", "", false, loadBuffer, text, nullptr, &length));
    EXPECT_EQ(std::string(text), c.text) << ::testing::PrintToString(c.field);
    EXPECT_EQ(length, c.text.size()) << ::testing::PrintToString(c.field);
  }
}

}  // namespace

}  // namespace areaxfer
