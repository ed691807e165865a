/*
 * Checks the token cutter, the line measure and the two line routines of reflow.h. Small tables of
 * named cases pin down single rules with hand-worked results, while generated texts compare the
 * line routines with the plain versions in reflow_reference.h. Most tests collect a routine's
 * whole output through AllLines or AllTokens, which start with fresh state, call until the routine
 * reports the end and stop at 200 results. The tests that keep a LineCutter of their own look at
 * what such a collection hides: restarting, calls after the end, and the state between two calls.
 */
#include "areaxfer/reflow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "areaxfer/reflow_reference.h"

namespace areaxfer {

namespace {

using ::testing::ElementsAreArray;

using LineRoutine = const char* (*)(LineCutter&, const char*, LineRequest);

// Every line a routine gives for text, up to (not including) the empty one.
std::vector<std::string> AllLines(LineRoutine routine, const std::string& text) {
  // Only the kStart call begins a text; each later call must get the same text, because the cutter
  // holds just its place in it. The first empty line is taken as the end, which works because the
  // routines pass over blank lines inside a text.
  std::vector<std::string> lines;
  LineCutter cutter;
  const char* line = routine(cutter, text.c_str(), LineRequest::kStart);
  // The cap ends the loop even if a routine keeps returning lines, so such an error shows up as a
  // wrong result and not as a hang.
  while (*line != '\0' && lines.size() < 200) {
    // The line is copied here because the next call reuses the cutter's buffer.
    lines.emplace_back(line);
    line = routine(cutter, text.c_str(), LineRequest::kContinue);
  }
  return lines;
}

std::vector<std::string> AllTokens(const std::string& text) {
  // NextToken keeps no state of its own: position carries the place in the text from call to call.
  // The call comes before the size check, so a 201st token would be read and then dropped.
  std::vector<std::string> tokens;
  std::size_t position = 0;
  char token[kTokenSize];
  while (NextToken(text.c_str(), &position, token) != 0 && tokens.size() < 200) {
    tokens.emplace_back(token);
  }
  return tokens;
}

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// ---------------------------------------------------------------------------

struct LongestCase {
  const char* name;
  std::string text;
  // Given apart from text, so that a case can measure just a beginning: 7 characters of
  // "abc\r\nabcdefg" hold "abc", CR LF and "ab", which gives 3.
  std::size_t length;  // characters measured
  uint16_t expected;
};

TEST(LongestLineLength, MeasuresTheLongestLineWithoutItsLineBreak) {
  // The CR LF and LF texts hold the same three lines of 3, 7 and 2 characters, so both must give
  // 7; a break counted by mistake would show as 8 or 9.
  const std::string crlf = "abc\r\nabcdefg\r\nab";
  const std::string lf = "abc\nabcdefg\nab";
  const LongestCase cases[] = {
      {"empty text", "", 0, 0},
      {"no line break is one line", "hello world", 11, 11},
      {"CR LF pairs", crlf, crlf.size(), 7},
      {"lone LF measures the same as CR LF", lf, lf.size(), 7},
      {"lone CR ends a line", "abcdef\rab", 9, 6},
      {"last line without a break counts", "short\r\n" + std::string(50, 'x'), 57, 50},
      {"only the first length characters", "abc\r\nabcdefg", 7, 3},
      {"empty lines between", "ab\r\n\r\n\r\nabcd\r\n", 14, 4},
      {"44 exactly", std::string(44, 'y') + "\r\n" + "z", 47, 44},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LongestLineLength(c.text.data(), c.length), c.expected) << c.name;
  }
}

// ---------------------------------------------------------------------------

struct TokenCase {
  const char* name;
  std::string text;
  std::vector<std::string> tokens;
};

TEST(NextToken, CutsTextAtBlanksLineBreaksAndBreakCharacters) {
  // A '-' or ';' ends a token, but a blank or line break right after it still joins that token, as
  // in "known; " and "x- ". After '.' or ':' the same characters are ordinary, so "a.-b " stays
  // whole. A run of CR and LF reads as one blank.
  const TokenCase cases[] = {
      {"break characters and dots", "well-known; a.b c:d", {"well-", "known; ", "a.b ", "c:d"}},
      {"two blanks give a token that begins with a blank", "a  b", {"a ", " b"}},
      {"line break right after a blank is a one-blank token", "a \r\nb", {"a ", " ", "b"}},
      {"line break inside text reads as a blank", "ab\r\n\r\ncd", {"ab ", "cd"}},
      {"lone LF as well", "ab\ncd", {"ab ", "cd"}},
      {"leading line break", "\r\nab", {" ", "ab"}},
      {"dash before a line break", "x-\r\ny", {"x- ", "y"}},
      {"dash after a dot or colon is ordinary", "a.-b c:;d", {"a.-b ", "c:;d"}},
      {"dash before a control character", "x-\ty", {"x-", "\ty"}},
      {"dash at the end of the text", "end-", {"end-"}},
      {"dash as the first character", "-x y", {"-x ", "y"}},
      {"tab and high characters are ordinary", "a\tb \x82t\xE9", {"a\tb ", "\x82t\xE9"}},
      {"empty text", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(AllTokens(c.text), ElementsAreArray(c.tokens)) << c.name;
  }
}

TEST(NextToken, CutsARunLongerThanALineIntoLineWidePieces) {
  // 100 characters give 44 + 44 + 12. With a blank after a full piece the token has 45 characters,
  // the longest that kTokenSize must hold besides its terminator; a dash gets no such extra place.
  EXPECT_THAT(AllTokens(std::string(100, 'x')),
              ElementsAreArray({std::string(44, 'x'), std::string(44, 'x'), std::string(12, 'x')}));
  // A blank right after a full piece still belongs to it.
  EXPECT_THAT(AllTokens(std::string(44, 'x') + " y"),
              ElementsAreArray({std::string(44, 'x') + " ", std::string("y")}));
  // A dash that would be the 45th character starts the next token.
  EXPECT_THAT(AllTokens(std::string(44, 'x') + "-y"),
              ElementsAreArray({std::string(44, 'x'), std::string("-y")}));
}

TEST(NextToken, StaysAtTheEndOfTheText) {
  const std::string text = "ab";
  std::size_t position = 0;
  char token[kTokenSize];
  // The first call reaches the end and returns 2. Further calls must return 0, leave position at 2
  // and still write an empty token, so a caller may repeat the call without running past the NUL.
  EXPECT_EQ(NextToken(text.c_str(), &position, token), 2u);
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(NextToken(text.c_str(), &position, token), 0u);
  EXPECT_EQ(NextToken(text.c_str(), &position, token), 0u);
  EXPECT_EQ(position, 2u);
  EXPECT_STREQ(token, "");
}

// ---------------------------------------------------------------------------

struct LinesCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

TEST(NextReflowLine, FillsRunningTextIntoLinesOf44) {
  // Eight times five characters: 40, the last one a blank. "iii-" makes exactly 44 and stays,
  // while "abcde" would make 45 and moves on; the blank left at the line's end is then trimmed,
  // hence the 39 characters expected there.
  const std::string words40 = Repeat("abcd ", 8);
  const LinesCase cases[] = {
      {"the quick brown fox",
       "The quick brown fox jumps over the lazy dog and keeps running far away",
       {"The quick brown fox jumps over the lazy dog", "and keeps running far away"}},
      {"a dash token that brings the line to exactly 44 fits",
       words40 + "iii-more words",
       {words40 + "iii-", "more words"}},
      {"a last word that would make 45 goes to the next line",
       words40 + "abcde",
       {words40.substr(0, 39), "abcde"}},
      {"a line break acts as a blank", "Hello world.\r\nSecond line", {"Hello world. Second line"}},
      {"a blank at the start stays", " indented", {" indented"}},
      {"Ctrl-Z at the end is removed", "text\r\n\x1A", {"text"}},
      {"only blanks give no line", "      ", {}},
      {"empty text gives no line", "", {}},
      {"blanks inside stay as they stand", "a   b", {"a   b"}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(AllLines(NextReflowLine, c.text), ElementsAreArray(c.lines)) << c.name;
  }
}

TEST(NextReflowLine, PassesOverALineOfBlanksInsideTheText) {
  // 120 blanks fill whole lines: the text after them is still listed.
  const auto lines = AllLines(NextReflowLine, "first" + std::string(120, ' ') + "second");
  // ASSERT and not EXPECT, since the checks below index lines[0] and lines[1]. How many blanks
  // stand before "second" is left open: just its place at the end and the width of the line are
  // checked.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "first");
  EXPECT_EQ(lines[1].back(), 'd');
  EXPECT_EQ(lines[1].substr(lines[1].size() - 6), "second");
  EXPECT_LE(lines[1].size(), kDescriptionColumns);
}

TEST(NextReflowLine, CutsAnUnbreakableRunWithoutLosingACharacter) {
  // "see " and a first piece of 44 would make 48, so "see" stands alone. The pieces of 44 fill a
  // line each, and the remaining 12 share the last line with " end".
  const std::string run(100, 'r');
  EXPECT_THAT(AllLines(NextReflowLine, "see " + run + " end"),
              ElementsAreArray({std::string("see"), run.substr(0, 44), run.substr(0, 44),
                                run.substr(0, 12) + " end"}));
  // At the very start the run fills the first line itself.
  EXPECT_THAT(AllLines(NextReflowLine, run.substr(0, 50)),
              ElementsAreArray({run.substr(0, 44), run.substr(0, 6)}));
}

TEST(NextReflowLine, NeverWritesMoreThan44AndKeepsEveryCharacter) {
  // Texts made of words, runs, blanks, breaks and break characters of many
  // lengths: every line fits and the non-blank characters come out in order.
  const char* pieces[] = {"a",    "word", "-",  ";",   " ",    "  ",
                          "\r\n", "\n",   ".-", "x:y", "\x1A", "\t"};
  // With 47 characters this is longer than a line, so it has to be cut inside the run.
  const std::string longRun(47, 'q');
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = 1 + round % 90;
    for (int i = 0; i < count; ++i) {
      // Unsigned arithmetic wraps by definition, so every run builds the same texts. The upper
      // bits are used because the low bits of such a generator repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      // Gives 0 to 12: the first twelve values index pieces, and 12 stands for longRun. A change
      // to the number of pieces must be matched here and in the test for 12.
      const unsigned pick = (seed >> 16) % 13;
      text += pick == 12 ? longRun : std::string(pieces[pick]);
    }
    // Blanks and line breaks are left out on both sides of the comparison, since a break turns
    // into a blank and blanks at a line's end are trimmed. Tabs stay in, as they are ordinary
    // characters.
    std::string expected;
    for (char c : text) {
      if (c != ' ' && c != '\r' && c != '\n') expected += c;
    }
    std::string got;
    for (const auto& line : AllLines(NextReflowLine, text)) {
      ASSERT_LE(line.size(), kDescriptionColumns) << "text #" << round;
      for (char c : line) {
        if (c != ' ') got += c;
      }
    }
    // Ctrl-Z may be dropped at a line end; nothing else may go missing.
    std::string expectedWithoutEof;
    std::string gotWithoutEof;
    for (char c : expected)
      if (c != '\x1A') expectedWithoutEof += c;
    for (char c : got)
      if (c != '\x1A') gotWithoutEof += c;
    EXPECT_EQ(gotWithoutEof, expectedWithoutEof) << "text #" << round;
  }
}

// Returns a description made of the pieces that decide where lines end:
// words of every length around the line width, blanks alone and in runs,
// '-' and ';' with and without '.' or ':' before them, CR, LF and their
// runs, Ctrl-Z, tabs and CP437 letters; seldom longer than the 2,047
// characters a description holds, to reach past the routine's classified
// stretch of 1,024.
std::string GeneratedDescription(std::mt19937& random) {
  // Entries must not contain a NUL: the text is handed on as a C string and would end there.
  static const char* const kPieces[] = {" ",  "  ",       "   ",  "-",  ";",     ".-",       ":;",
                                        "-;", "--",       "\r\n", "\n", "\r",    "\r\n\r\n", "\x1A",
                                        "\t", "\x82\xE9", ". ",   "- ", ";\r\n", "-\n",      "x."};
  // Returns 0 to n - 1; n must not be 0. The standard fixes the output of mt19937 and the
  // remainder is plain arithmetic, so one seed gives the same texts with every standard library.
  const auto pick = [&random](std::size_t n) {
    return static_cast<std::size_t>(random() % static_cast<uint32_t>(n));
  };
  // About one text in eight aims at 600 to 2,999 characters, the others at 0 to 499, where 0 gives
  // the empty text. The last piece may overshoot the budget by up to 48 characters.
  const std::size_t budget = pick(8) == 0 ? 600 + pick(2400) : pick(500);
  std::string text;
  while (text.size() < budget) {
    switch (pick(4)) {
      case 0: {
        // A word, often near 43, 44 or 45 characters long.
        const std::size_t length = pick(3) == 0 ? 40 + pick(10) : 1 + pick(12);
        text += std::string(length, static_cast<char>('a' + pick(26)));
        break;
      }
      case 1: text += kPieces[pick(std::size(kPieces))]; break;
      // Takes the values 2 and 3, so about half of all steps add a short word with its blank,
      // which keeps ordinary filling of lines frequent among the special pieces.
      default: text += std::string(1 + pick(9), 'w') + ' '; break;
    }
  }
  return text;
}

// Checks routine against reference over rounds generated descriptions.
void ExpectLinesOfReference(LineRoutine routine, std::vector<std::string> (*reference)(const char*),
                            uint32_t seed, int rounds) {
  // One generator runs through all rounds, so a text depends on the rounds before it; to get a
  // failing one again, start from the same seed. The reference has no limit of 200 lines as
  // AllLines has, so generated texts must stay below that count.
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    const std::string text = GeneratedDescription(random);
    ASSERT_EQ(AllLines(routine, text), reference(text.c_str()))
        << "text #" << round << ": " << ::testing::PrintToString(text);
  }
}

TEST(NextReflowLine, GivesTheLinesOfTheTokenByTokenReflow) {
  ExpectLinesOfReference(NextReflowLine, reflowreference::ReflowLines, 20261231, 20000);
}

// A text given with its length in a buffer whose bytes after the NUL are
// left over from longer texts (blanks, line breaks, '-', ';', words) is cut
// as the text alone is: nothing past its end may count, nor the line
// lengths differ; and the cutter tells the end of the lines truly.
TEST(StartReflowLines, IgnoresWhatTheBufferHoldsPastTheText) {
  std::mt19937 random(77);
  static const char kLeftOver[] = " \r\n-;.:ab";
  char buffer[2048];
  for (int round = 0; round < 5000; ++round) {
    // Generated texts can be longer than the buffer; cutting at 2,047 characters leaves room for
    // the NUL.
    const std::string text = GeneratedDescription(random).substr(0, sizeof buffer - 1);
    // The array's own NUL is kept out of the choice, so no stray terminator can hide a read past
    // the text. The filling has to come before the copy, which then overwrites just the text and
    // its NUL.
    for (char& c : buffer) c = kLeftOver[random() % (sizeof kLeftOver - 1)];
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    std::vector<std::string> lines;
    std::vector<std::size_t> lengths;
    LineCutter cutter;
    // Passing the whole buffer as readable allows the routine to read the left-over bytes, which
    // is what puts them to the test.
    const char* line = StartReflowLines(cutter, buffer, text.size(), sizeof buffer);
    while (*line != '\0' && lines.size() < 200) {
      lines.emplace_back(line);
      // Both lineLength and ReflowEnded must be taken before the next call, which changes the
      // cutter.
      lengths.push_back(cutter.lineLength);
      // Once it says the text has ended, no call gives another line.
      const bool ended = ReflowEnded(cutter);
      line = NextReflowLine(cutter, buffer, LineRequest::kContinue);
      if (ended) {
        ASSERT_STREQ(line, "") << "text #" << round;
      }
    }
    // While lines are still coming, ReflowEnded may be false although just blanks remain; after
    // the empty line it must be true, unless the cap of 200 ended the loop.
    ASSERT_TRUE(ReflowEnded(cutter) || lines.size() == 200) << "text #" << round;
    // The measure is the same text in a string of its own, without the left-over bytes and started
    // through kStart.
    ASSERT_EQ(lines, AllLines(NextReflowLine, text))
        << "text #" << round << ": " << ::testing::PrintToString(text);
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lengths[i], lines[i].size());
  }
}

TEST(NextDizLine, GivesTheLinesOfTheCharacterByCharacterCut) {
  ExpectLinesOfReference(NextDizLine, reflowreference::DizLines, 1231, 5000);
}

TEST(NextReflowLine, StartForgetsThePreviousText) {
  const std::string first = "The quick brown fox jumps over the lazy dog and keeps running";
  LineCutter cutter;
  NextReflowLine(cutter, first.c_str(), LineRequest::kStart);  // leaves "and" pending
  // The same cutter gets a different text: neither the old position nor the classified stretch may
  // carry over. The cutter stores offsets and no pointer, so the equal literals below need not
  // share one address.
  EXPECT_STREQ(NextReflowLine(cutter, "new text", LineRequest::kStart), "new text");
  EXPECT_STREQ(NextReflowLine(cutter, "new text", LineRequest::kContinue), "");
  EXPECT_STREQ(NextReflowLine(cutter, "new text", LineRequest::kContinue), "");
}

// ---------------------------------------------------------------------------

TEST(NextDizLine, KeepsTheLinesOfTheText) {
  // Lines here may have 45 characters, one more than in running text, so 50 come out as 45 + 5.
  // Leading blanks stay; at the end blanks and Ctrl-Z are trimmed in any mixture, which turns "one
  // \x1A" into "one" and leaves nothing of a lone Ctrl-Z.
  const LinesCase cases[] = {
      {"lines with leading blanks and empty lines between",
       "  FOO v1.0\r\n\r\n\r\n Does things\r\nlast",
       {"  FOO v1.0", " Does things", "last"}},
      {"lone LF", "one\ntwo\n", {"one", "two"}},
      {"a final Ctrl-Z is no line", "one\r\ntwo\r\n\x1A", {"one", "two"}},
      {"blank and Ctrl-Z lines inside are passed over",
       "one\r\n     \r\n\x1A\r\ntwo",
       {"one", "two"}},
      {"trailing blanks and Ctrl-Z are removed", "one   \x1A\r\n", {"one"}},
      {"a line of 45 characters is kept whole", std::string(45, 'w'), {std::string(45, 'w')}},
      {"a longer line continues on the next",
       std::string(50, 'w'),
       {std::string(45, 'w'), std::string(5, 'w')}},
      {"only blanks", "   \r\n  ", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(AllLines(NextDizLine, c.text), ElementsAreArray(c.lines)) << c.name;
  }
}

TEST(NextDizLine, EveryCallAfterTheEndIsEmpty) {
  const char* text = "only line";
  LineCutter cutter;
  EXPECT_STREQ(NextDizLine(cutter, text, LineRequest::kStart), "only line");
  // Repeated because a single empty result would not show that the position stays at the end of
  // the text.
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(NextDizLine(cutter, text, LineRequest::kContinue), "");
}

}  // namespace

}  // namespace areaxfer
