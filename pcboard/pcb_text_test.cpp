// Tests of the plain text helpers of the PCBoard layer.
#include "pcboard/pcb_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(TextHelpersTest, BoundedCopyAndTrailingBackslash) {
  // Six bytes hold five characters and the terminator, which is why "ABCDEFGH" comes back as
  // "ABCDE".
  char text[6];
  CopyBounded(text, "ABCDEFGH", sizeof(text));
  EXPECT_STREQ(text, "ABCDE");
  CopyBounded(text, "AB", sizeof(text));
  EXPECT_STREQ(text, "AB");

  const struct {
    const char* path;
    const char* result;
  } cases[] = {
      {"", ""},           {"C:", "C:\\"}, {"\\PCB", "\\PCB\\"}, {"\\PCB\\", "\\PCB\\"},
      {"ABCD", "ABCD\\"},  // 4 characters and the backslash fill 6 bytes
      {"ABCDE", "ABCDE"},  // no room left
  };
  for (const auto& c : cases) {
    CopyBounded(text, c.path, sizeof(text));
    EnsureTrailingBackslash(text, sizeof(text));
    EXPECT_STREQ(text, c.result) << c.path;
  }
}

TEST(TextHelpersTest, TrimsRemoveEveryOccurrenceAtTheirEnd) {
  // Only the run at the one end goes: the blank inside "  AB C  " stays, and text made up entirely
  // of the character becomes empty.
  const struct {
    const char* text;
    char character;
    const char* trailingTrimmed;
    const char* leadingStripped;
  } cases[] = {
      {"", ' ', "", ""},
      {"   ", ' ', "", ""},
      {"  AB C  ", ' ', "  AB C", "AB C  "},
      {"..ZIP.", '.', "..ZIP", "ZIP."},
      {"ZIP", '.', "ZIP", "ZIP"},
  };
  for (const auto& c : cases) {
    std::string trailing = c.text;
    // The helper shortens the text by writing a terminator into the string's own storage and the
    // string's size does not change, so the results are compared as C strings.
    TrimTrailing(trailing.data(), c.character);
    EXPECT_STREQ(trailing.c_str(), c.trailingTrimmed) << '"' << c.text << '"';
    std::string leading = c.text;
    StripLeading(leading.data(), c.character);
    EXPECT_STREQ(leading.c_str(), c.leadingStripped) << '"' << c.text << '"';
  }
}

TEST(TextHelpersTest, HexToIntTakesEveryHexDigitAndSkipsTheRest) {
  // Skipping is not limited to the end: "1 2" reads as 0x12, and the sign of "-10" is dropped,
  // giving 0x10.
  const struct {
    const char* text;
    uint16_t value;
  } cases[] = {
      {"", 0},       {"3F8", 0x3F8}, {"3f8", 0x3F8},    {"2F8h", 0x2F8},
      {"zz", 0},     {"1 2", 0x12},  {"12345", 0x2345},  // 16 bits kept
      {"-10", 0x10},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.value) << c.text;
}

TEST(TextHelpersTest, DecimalValueReadsALeadingNumberAndSaturates) {
  // A sign counts only when a digit follows directly, so "- 5" is 0, and a number after other
  // text, as in "x1", is not looked for.
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"x1", 0},
      {"42", 42},
      {" \t-17abc", -17},
      {"+5", 5},
      {"- 5", 0},
      {"2147483647", 2147483647},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << c.text;
}

}  // namespace
