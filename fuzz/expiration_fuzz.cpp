// Expiration date layouts and dates: PrepareExpirationFormat over arbitrary
// formats and ReadExpirationDate over arbitrary fields, with the field cut
// short anywhere.
//
// Input: the format, the separator, the Extra field's bytes.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "userxfer/expiration.h"

using namespace userxfer;  // the harness drives the program library directly

namespace {

using fuzzsupport::Check;

std::string Upper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

int Find(const std::string& text, const char* pattern) {
  const std::size_t at = text.find(pattern);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InterceptProgramEnd();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzzsupport::SplitInput(data, size, 2);
  std::string format = parts[0].substr(0, parts[0].find('\0'));
  const std::string& field = parts[1];

  // The layout: first MM, first DD, the last two of the first YYYY or else
  // the first YY, found without regard to case.
  const std::string upper = Upper(format);
  const int month = Find(upper, "MM");
  const int day = Find(upper, "DD");
  const int yyyy = Find(upper, "YYYY");
  const int year = yyyy >= 0 ? yyyy + 2 : Find(upper, "YY");
  ExpirationLayout layout;
  const bool valid = PrepareExpirationFormat(format.c_str(), &layout);
  Check(valid == (month >= 0 && year >= 0), "a layout needs a month and a year");
  Check(SetUpExpiration(7, format.c_str(), &layout) == (valid && format[0] != '~' ? 7 : 0),
        "an invalid layout turns the dates off");
  if (!valid) return 0;
  Check(layout.monthPos == month && layout.dayPos == day && layout.yearPos == year,
        "positions of the layout");

  for (std::size_t available : {field.size(), field.size() / 2, std::size_t{0}}) {
    // The field alone in its own allocation, so reading past it is caught.
    std::vector<char> bytes(field.begin(), field.begin() + available);
    const std::string date = ReadExpirationDate(layout, bytes.data(), available);
    Check(date.size() == 6, "six characters");
    auto at = [&](int pos) -> char {
      return pos >= 0 && static_cast<std::size_t>(pos) < available ? bytes[pos] : '\0';
    };
    // Two digits at a position stand in the date as they are.
    auto twoDigits = [&](int pos) { return IsDigit(at(pos)) && IsDigit(at(pos + 1)); };
    if (day >= 0 && twoDigits(month) && twoDigits(year) && twoDigits(day)) {
      const std::string expected{at(year),      at(year + 1), at(month),
                                 at(month + 1), at(day),      at(day + 1)};
      Check(date == expected, "digits copied into YYMMDD");
    }
    for (char c : date) Check(IsDigit(c) || c == '-', "digits (and a sign) only");
  }
  return 0;
}
