#include "userxfer/expiration.h"

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "settings/helpers.h"
#include "userxfer/field_text.h"
#include "userxfer/report.h"

int ExtraNumber = 0;
ExpirationLayout expirationLayout;

namespace {

const char kFormatNotValid[] = "\n *** Expiration date format not valid *** \n";

void RejectFormat() {
  platform::ConsoleWrite(kFormatNotValid);
  WriteReport(kFormatNotValid);
  ExtraNumber = 0;
}

// The bytes at pos .. pos+count-1 of the field, NUL past what is available.
std::string FieldBytes(const char* field, std::size_t available, int pos, int count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  for (int i = 0; i < count; ++i) {
    std::size_t at = static_cast<std::size_t>(pos + i);
    if (pos + i >= 0 && at < available) bytes[static_cast<std::size_t>(i)] = field[at];
  }
  return bytes;
}

// The number written as the two characters at pos, read as a text of its own.
int TwoDigitNumber(const char* field, std::size_t available, int pos) {
  std::string two = FieldBytes(field, available, pos, 2);
  return static_cast<int>(ReadLeadingDecimal(FieldText(two.data(), two.size())));
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

int FindTextNoCase(const char* text, const char* pattern) {
  std::size_t patternLength = std::strlen(pattern);
  for (int i = 0; text[i] != '\0'; ++i) {
    std::size_t k = 0;
    while (k < patternLength && text[i + k] != '\0' &&
           UpperAscii(text[i + k]) == UpperAscii(pattern[k])) {
      ++k;
    }
    if (k == patternLength) return i;
  }
  return -1;
}

bool PrepareExpirationFormat(const char* dateFormat) {
  expirationLayout.monthPos = FindTextNoCase(dateFormat, "MM");
  expirationLayout.dayPos = FindTextNoCase(dateFormat, "DD");
  int yearPos = FindTextNoCase(dateFormat, "YYYY");
  expirationLayout.yearPos = yearPos >= 0 ? yearPos + 2 : FindTextNoCase(dateFormat, "YY");
  if (expirationLayout.monthPos < 0 || expirationLayout.yearPos < 0) {
    RejectFormat();
    return false;
  }
  return true;
}

int SetUpExpiration(int extraNumber, const char* dateFormat) {
  ExtraNumber = extraNumber;
  if (ExtraNumber == 0) return 0;
  if (ExtraNumber < 1 || ExtraNumber > kHighestExtraNumber || dateFormat[0] == '~') {
    RejectFormat();
    return 0;
  }
  PrepareExpirationFormat(dateFormat);
  return ExtraNumber;
}

std::string ReadExpirationDate(const char* field, std::size_t available) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV"};
  const ExpirationLayout& layout = expirationLayout;
  int month;
  std::string first = FieldBytes(field, available, layout.monthPos, 3);
  if (IsAsciiLetter(first[0])) {
    month = 12;  // no match among JAN to NOV
    for (int m = 0; m < 11; ++m) {
      if (first.compare(0, 3, kMonths[m]) == 0) {
        month = m + 1;
        break;
      }
    }
  } else {
    month = TwoDigitNumber(field, available, layout.monthPos);
  }
  int year = TwoDigitNumber(field, available, layout.yearPos);
  int day;
  if (layout.dayPos < 0) {
    // Without a day the date stands for the first day of the next month.
    day = 1;
    if (++month > 12) {
      month = 1;
      year = (year + 1) % 100;  // 99 becomes 00, a two-digit year still
    }
  } else {
    day = TwoDigitNumber(field, available, layout.dayPos);
  }
  char text[40];
  std::snprintf(text, sizeof text, "%2.2i%2.2i%2.2i", year, month, day);
  return std::string(text, 6);
}
