/*
 * Checks the conversion of one VBBS user record into PCBoard's packed USERS record, byte for byte
 * where the layout matters. Tests reach ConvertVBBSUser through a fixture whose conversion
 * settings they adjust before converting; JoinCityState and LongToBasicDouble are also called
 * directly. Expected values are fixed bytes, except that number fields are decoded back by a small
 * independent reader. The last test feeds pseudo-random records and checks rules instead of exact
 * values: no NUL in the texts, no lower-case letters, blank padding.
 */
#include "userxfer/user_record.h"

#include <gtest/gtest.h>

// Records are built from designated initialisers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cmath>
#include <cstring>
#include <string>

#include "testing/vbbs_fixture.h"
#include "userxfer/expiration.h"
#include "userxfer/userxfer_fixture.h"

namespace userxfer {

using namespace std::string_literals;

namespace {

// The length is passed explicitly because a record may hold NUL bytes, which would end a plain C
// string early. Comparing the result covers the whole struct, not just named fields.
std::string Bytes(const PcbUserRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

using userxferfixture::SampleUsersRecord;
using userxferfixture::SampleVBBSUser;
using userxferfixture::Spaces;
using userxferfixture::Zeros;

class ConvertUserTest : public ::testing::Test {
 protected:
  // Converts user number n as the run's conversion_ asks.
  PcbUserRecord Convert(int n, const VBBSUserRecord& user) {
    return ConvertVBBSUser(n, user, conversion_);
  }
  // GoogleTest builds a new fixture for each test, so settings changed here do not carry over into
  // the next test.
  UserConversion conversion_;
};

TEST_F(ConvertUserTest, WholeRecordMatchesTheTable) {
  EXPECT_EQ(Bytes(Convert(7, SampleVBBSUser())), SampleUsersRecord(7));
  // The same user is converted again with an expiration date taken from extra field 3 and an
  // expired level of 30, so both kinds of run are compared over the full record. The layout must
  // be prepared before Convert, which reads it from conversion_.
  conversion_.extraNumber = 3;
  conversion_.expiredSecurityLevel = 30;
  ASSERT_TRUE(PrepareExpirationFormat("MM/DD/YY", &conversion_.layout));
  EXPECT_EQ(Bytes(Convert(255, SampleVBBSUser())), SampleUsersRecord(255, "951231", 30));
}

TEST_F(ConvertUserTest, CallerRecordStaysAsItWas) {
  VBBSUserRecord user =
      vbbsfixture::MakeUser({.realName = "ann", .city = "rome", .state = "IT", .password = "pw"});
  // The lower-case texts make an in-place change visible: the written record holds capitals, so a
  // conversion that worked on the caller's bytes would differ from this copy.
  VBBSUserRecord before = user;
  Convert(1, user);
  EXPECT_EQ(std::memcmp(&before, &user, sizeof user), 0);
}

// One row of the city table. The fill byte matters because text in the source field may be
// followed by spaces or by NULs, and both must give the same result.
struct CityCase {
  const char* label;
  std::string city;  // bytes of the 32-byte field; the rest is NUL
  char fill;         // what follows the text
  std::string state;
  std::string expected;  // the 24 bytes written
};

class CityStateTest : public ConvertUserTest, public ::testing::WithParamInterface<CityCase> {};

TEST_P(CityStateTest, CityFieldOfTheRecord) {
  const CityCase& c = GetParam();
  VBBSUserRecord user{};
  vbbsfixture::SetText(user.city, c.city, c.fill);
  vbbsfixture::SetText(user.state, c.state);
  PcbUserRecord pcb = Convert(1, user);
  // Catches a mistyped row before the comparison, since expected must count its padding exactly.
  ASSERT_EQ(c.expected.size(), 24u);
  EXPECT_EQ(std::string(pcb.city, 24), c.expected);
}

// Without a comma the city is joined to the state by a comma and a space; with one, the state
// follows the comma directly and the rest of the city is dropped, so ",x" and "IL" give ",IL". The
// state takes two places: "X" becomes " X" and "NRW" becomes "NR". A long city keeps 21
// characters, and 21 + 2 leaves one place for the state. A comma at index 22 or behind a NUL does
// not count. Labels become test names, so they must be unique and hold letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, CityStateTest,
    ::testing::Values(
        CityCase{"CommaThenSpaces", "Springfield,", ' ', "IL", "SPRINGFIELD,IL" + Spaces(10)},
        CityCase{"Spaces", "Springfield", ' ', "IL", "SPRINGFIELD, IL" + Spaces(9)},
        CityCase{"NulBytes", "Springfield", '\0', "IL", "SPRINGFIELD, IL" + Spaces(9)},
        CityCase{"LowerCase", "springfield", '\0', "il", "SPRINGFIELD, IL" + Spaces(9)},
        CityCase{"InnerSpace", "New York", '\0', "NY", "NEW YORK, NY" + Spaces(12)},
        CityCase{"OneLetterState", "Rome", ' ', "X", "ROME,  X" + Spaces(16)},
        CityCase{"OneLetterStateNul", "Rome", '\0', "X", "ROME,  X" + Spaces(16)},
        CityCase{"TwentyCharacters", "ABCDEFGHIJKLMNOPQRST", '\0', "IL",
                 "ABCDEFGHIJKLMNOPQRST, IL"},
        CityCase{"LongCityCut", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", '\0', "IL",
                 "ABCDEFGHIJKLMNOPQRSTU, I"},
        CityCase{"CommaPastTheScan", "ABCDEFGHIJKLMNOPQRSTUV,W", '\0', "IL",
                 "ABCDEFGHIJKLMNOPQRSTU, I"},
        CityCase{"CommaFirst", ",x", '\0', "IL", ",IL" + Spaces(21)},
        CityCase{"CommaEmptyState", "Rome,", '\0', "", "ROME," + Spaces(19)},
        CityCase{"CommaAfterNulIgnored", "Rome\0,x"s, '\0', "IL", "ROME, IL" + Spaces(16)},
        CityCase{"ThreeLetterState", "Bonn", '\0', "NRW", "BONN, NR" + Spaces(16)},
        CityCase{"EmptyCity", "", '\0', "IL", "IL" + Spaces(22)},
        CityCase{"BlankCity", "   ", ' ', "IL", "IL" + Spaces(22)},
        CityCase{"NothingAtAll", "", '\0', "", Spaces(24)}),
    [](const ::testing::TestParamInfo<CityCase>& info) { return std::string(info.param.label); });

// The buffer is the 32-byte source field, but just its first 24 bytes are compared, the width the
// record takes: 15 characters of text and 9 spaces.
TEST(JoinCityStateTest, RewritesTheFieldInPlace) {
  char city[32] = "Springfield";
  char state[3] = {'I', 'L', '\0'};
  EXPECT_EQ(JoinCityState(city, state), city);
  EXPECT_EQ(std::string(city, 24), "Springfield, IL" + Spaces(9));
}

// Decodes an MBF double as PCBoard reads it: exponent 0, or 0x80 with an
// empty mantissa, is zero.
double DecodeBasicDouble(const uint8_t b[8]) {
  uint64_t m = 0;
  // Bytes run from least to most significant, so the loop starts at b[6]. Its top bit is the sign
  // and is masked off, which leaves 7 + 6 * 8 = 55 mantissa bits.
  for (int i = 6; i >= 0; --i) m = (m << 8) | (i == 6 ? (b[i] & 0x7F) : b[i]);
  // The formula below would turn exponent 0x80 with an empty mantissa into 0.5 * 2^0 = 0.5, so
  // zero has to be picked out first.
  if (b[7] == 0 || (b[7] == 0x80 && m == 0)) return 0;
  // The leading mantissa bit is implied, hence the 0.5. For 3 the bytes end in 40 82: m is 2^54,
  // so (0.5 + 0.25) * 2^(130 - 128) = 3.
  double value = (0.5 + static_cast<double>(m) / std::ldexp(1.0, 56)) * std::ldexp(1.0, b[7] - 128);
  return (b[6] & 0x80) ? -value : value;
}

// bytes is a std::string built with the s suffix or Zeros, because the encodings contain NULs that
// a plain literal conversion would stop at.
struct MbfCase {
  int64_t value;
  std::string bytes;
};

TEST(LongToBasicDoubleTest, EncodesWholeNumbersExactly) {
  // Multiplying by 1024 changes the exponent alone: 0x7FFFFFFF has 0x9F, and the same mantissa
  // with 0xA9, ten higher, is 1024 times as much.
  const MbfCase cases[] = {
      {0, Zeros(7) + "\x80"s},
      {1, Zeros(7) + "\x81"s},
      {3, Zeros(6) + "\x40\x82"s},
      {1024, Zeros(7) + "\x8B"s},
      {5120, Zeros(6) + "\x20\x8D"s},
      {0x7FFFFFFF, Zeros(3) + "\xFE\xFF\xFF\x7F\x9F"s},
      {int64_t{1} << 31, Zeros(7) + "\xA0"s},  // 2,097,152 KB
      {int64_t{0x7FFFFFFF} * 1024, Zeros(3) + "\xFE\xFF\xFF\x7F\xA9"s},
      {0x123456789AB, "\x00\x80\xD5\xC4\xB3\xA2\x11\xA9"s},  // bits in every byte
      {-5, Zeros(7) + "\x80"s},                              // negative: zero
  };
  for (const MbfCase& c : cases) {
    uint8_t out[8];
    LongToBasicDouble(c.value, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), c.bytes) << c.value;
    // Exact comparison works because the largest values here need 41 bits, well within the 53 a
    // double holds.
    EXPECT_EQ(DecodeBasicDouble(out), c.value < 0 ? 0.0 : static_cast<double>(c.value)) << c.value;
  }
}

TEST_F(ConvertUserTest, KilobyteCountersBecomeByteCounts) {
  struct Case {
    int32_t kbytes;
    double bytes;
  };
  // 2097152 KB is 2^31 bytes, the first count too large for a signed 32-bit number, so the rows on
  // both sides of it show that the multiplication is done in a wider type. Negative counters give
  // zero.
  const Case cases[] = {{0, 0},
                        {5, 5120},
                        {2097151, 2147482624.0},
                        {2097152, 2147483648.0},
                        {0x7FFFFFFF, 0x7FFFFFFF * 1024.0},
                        {-1, 0}};
  for (const Case& c : cases) {
    VBBSUserRecord user =
        vbbsfixture::MakeUser({.uploadKBytes = c.kbytes, .downloadKBytes = c.kbytes});
    PcbUserRecord pcb = Convert(1, user);
    EXPECT_EQ(DecodeBasicDouble(pcb.totalDownloadBytes), c.bytes) << c.kbytes;
    EXPECT_EQ(DecodeBasicDouble(pcb.totalUploadBytes), c.bytes) << c.kbytes;
  }
}

TEST_F(ConvertUserTest, SecurityLevelsAreHeldToOneByte) {
  struct Case {
    int16_t vbbs;
    int written;
  };
  // Values outside 0 to 255 go to the nearer end: 300 becomes 255 and -5 becomes 0. The expired
  // level in the next test is treated differently.
  const Case cases[] = {{10, 10},   {10, 10},    {20, 20}, {255, 255},
                        {300, 255}, {1000, 255}, {-5, 0},  {-32768, 0}};
  for (const Case& c : cases) {
    PcbUserRecord pcb = Convert(1, vbbsfixture::MakeUser({.securityLevel = c.vbbs}));
    EXPECT_EQ(pcb.securityLevel, c.written) << c.vbbs;
  }
}

TEST_F(ConvertUserTest, ExpiredSecurityLevelKeepsItsLowEightBits) {
  // This level is masked, not clamped: 300 - 256 = 44.
  for (auto [level, written] : {std::pair{20, 20}, {300, 44}, {0, 0}, {255, 255}}) {
    conversion_.expiredSecurityLevel = level;
    EXPECT_EQ(Convert(1, VBBSUserRecord{}).expiredSecurityLevel, written) << level;
  }
}

TEST_F(ConvertUserTest, TextsAreCutToTheirWidthsAndPaddedWithSpaces) {
  VBBSUserRecord user{};
  vbbsfixture::SetText(user.realName, "abcdefghijklmnopqrstuvwxyz0123");  // 30 characters
  vbbsfixture::SetText(user.password, "elevenchars");
  // With no terminator in the field, the copy has to stop at the field's own width. Twelve digits
  // are written and the thirteenth place stays a space.
  std::memset(user.dataPhone, '7', sizeof user.dataPhone);  // no NUL at all
  vbbsfixture::SetText(user.voicePhone, "");
  vbbsfixture::SetText(user.lastCallDate, "9506150000");
  PcbUserRecord pcb = Convert(1, user);
  EXPECT_EQ(std::string(pcb.name, 25), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(std::string(pcb.password, 12), "ELEVENCH    ");
  EXPECT_EQ(std::string(pcb.businessPhone, 13), "777777777777 ");
  EXPECT_EQ(std::string(pcb.homePhone, 13), Spaces(13));
  EXPECT_EQ(std::string(pcb.lastDateOn, 6), "950615");
  EXPECT_EQ(std::string(pcb.city, 24), Spaces(24));
}

TEST_F(ConvertUserTest, ShortTextsLeaveNoZeroBytes) {
  VBBSUserRecord user =
      vbbsfixture::MakeUser({.realName = "Al", .password = "a", .lastCallDate = "95"});
  PcbUserRecord pcb = Convert(1, user);
  // 26 is twice a 13-byte phone field and 11 is more than the 6 date bytes, so these reads
  // deliberately run on into the fields that follow in the packed record.
  std::string texts = std::string(pcb.name, 25) + std::string(pcb.password, 12) +
                      std::string(pcb.businessPhone, 26) + std::string(pcb.lastDateOn, 11);
  EXPECT_EQ(texts.find('\0'), std::string::npos);
  EXPECT_EQ(std::string(pcb.lastDateOn, 6), "95    ");
}

TEST_F(ConvertUserTest, ExpirationDateComesFromTheChosenExtraField) {
  ASSERT_TRUE(PrepareExpirationFormat("MM/DD/YY", &conversion_.layout));
  // Extra field 2 holds another valid date, so picking the wrong field would show. Number 0
  // selects no field and gives six zeros.
  VBBSUserRecord user = vbbsfixture::MakeUser({.extras = {{2, "01/01/90"}, {3, "12/31/95"}}});
  conversion_.extraNumber = 3;
  EXPECT_EQ(std::string(Convert(1, user).expirationDate, 6), "951231");
  conversion_.extraNumber = 0;
  EXPECT_EQ(std::string(Convert(1, user).expirationDate, 6), "000000");
}

TEST_F(ConvertUserTest, LastExtraFieldReadsNothingPastTheRecord) {
  // Extra53 ends 6 bytes before the record's end; a month name at its last
  // places would read 3 characters from position 10.
  ASSERT_TRUE(PrepareExpirationFormat("YYDD......MM", &conversion_.layout));
  VBBSUserRecord user{};
  std::memset(&user, 'X', sizeof user);
  vbbsfixture::SetUserExtra(&user, 53, "9531......JA");
  // The first 12 characters fill offsets 1030 to 1041, the field itself, and the N lands at 1042,
  // just behind it. The month position of 10 therefore has two characters inside the field, and
  // the month still comes out as 01.
  std::memcpy(reinterpret_cast<char*>(&user) + 1030, "9531......JAN", 13);
  conversion_.extraNumber = 53;
  EXPECT_EQ(std::string(Convert(1, user).expirationDate, 6), "950131");
}

}  // namespace

namespace {

TEST_F(ConvertUserTest, AnyBytesGiveADefinedRecord) {
  // A fixed seed makes each run use the same records, so a failing round number can be reproduced.
  uint32_t seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps by definition; the byte is taken from bits 16 to 23 of the new
    // seed.
    seed = seed * 1103515245u + 12345u;
    return static_cast<unsigned char>(seed >> 16);
  };
  for (int round = 0; round < 2000; ++round) {
    VBBSUserRecord user;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&user);
    // Every third record is mostly NUL, so short texts and early ends occur.
    for (std::size_t i = 0; i < sizeof user; ++i)
      bytes[i] = (round % 3 == 0 && next() < 200) ? 0 : next();
    conversion_.extraNumber = 1 + round % 53;
    // Positions run from 0 to 10, so a two-character part can still end exactly at the field's
    // twelfth byte; -1 in odd rounds leaves one part out. Round 24 gives {2, 1, 8}.
    conversion_.layout =
        ExpirationLayout{round % 11, round % 2 ? -1 : (round / 2) % 11, (round / 3) % 11};
    PcbUserRecord pcb = Convert(round, user);
    std::string texts = std::string(pcb.name, 25) + std::string(pcb.city, 24) +
                        std::string(pcb.password, 12) + std::string(pcb.businessPhone, 26) +
                        std::string(pcb.lastDateOn, 6);
    ASSERT_EQ(texts.find('\0'), std::string::npos) << round;
    for (char c :
         std::string(pcb.name, 25) + std::string(pcb.city, 24) + std::string(pcb.password, 8)) {
      ASSERT_FALSE(c >= 'a' && c <= 'z') << round;
    }
    ASSERT_EQ(std::string(pcb.password + 8, 4), "    ");
    ASSERT_EQ(pcb.businessPhone[12], ' ');
    ASSERT_EQ(pcb.homePhone[12], ' ');
    // Random bytes seldom form a date, so the digits are left open and only NUL bytes are ruled
    // out.
    ASSERT_EQ(std::string(pcb.expirationDate, 6).find('\0'), std::string::npos) << round;
  }
}

}  // namespace

}  // namespace userxfer
