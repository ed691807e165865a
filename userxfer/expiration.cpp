#include "userxfer/expiration.h"

#include <cstdio>

#include "settings/text_tools.h"
#include "userxfer/field_text.h"

namespace userxfer {

namespace {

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
  return static_cast<int>(ReadLeadingDecimal(texttools::FieldText(two.data(), two.size())));
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Month, day and year as the layout reads them, before a missing day moves
// the date to the next month; day is 0 when the layout has none.
struct DateParts {
  int year;
  int month;
  int day;
};

DateParts ReadDateParts(const ExpirationLayout& layout, const char* field, std::size_t available) {
  DateParts parts{};
  std::string first = FieldBytes(field, available, layout.monthPos, 3);
  if (IsAsciiLetter(first[0])) {
    // In capitals only; letters that are no month count as December.
    const int month = texttools::MonthFromAbbreviation(first, texttools::MonthLetters::kUpperCase);
    parts.month = month != 0 ? month : 12;
  } else {
    parts.month = TwoDigitNumber(field, available, layout.monthPos);
  }
  parts.year = TwoDigitNumber(field, available, layout.yearPos);
  parts.day = layout.dayPos < 0 ? 0 : TwoDigitNumber(field, available, layout.dayPos);
  return parts;
}

std::string FormatDate(const ExpirationLayout& layout, DateParts parts) {
  if (layout.dayPos < 0) {
    // Without a day the date stands for the first day of the next month.
    parts.day = 1;
    if (++parts.month > 12) {
      parts.month = 1;
      parts.year = (parts.year + 1) % 100;  // 99 becomes 00, a two-digit year still
    }
  }
  char text[40];
  std::snprintf(text, sizeof text, "%2.2i%2.2i%2.2i", parts.year, parts.month, parts.day);
  return std::string(text, 6);
}

// The position of the first place where what stands in the format, any case;
// -1 when it stands nowhere.
int PositionIn(const char* dateFormat, const char* what) {
  const std::size_t at = texttools::FindNoCase(dateFormat, what);
  return at != std::string_view::npos ? static_cast<int>(at) : -1;
}

bool InRange(const ExpirationLayout& layout, const DateParts& parts) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (parts.month < 1 || parts.month > 12 || parts.year < 0 || parts.year > 99) return false;
  if (layout.dayPos < 0) return true;
  // A two-digit year is a leap year when it divides by 4: 00 stands for 2000.
  const int days = parts.month == 2 && parts.year % 4 != 0 ? 28 : kDays[parts.month - 1];
  return parts.day >= 1 && parts.day <= days;
}

}  // namespace

bool PrepareExpirationFormat(const char* dateFormat, ExpirationLayout* layout) {
  ExpirationLayout found;
  found.monthPos = PositionIn(dateFormat, "MM");
  found.dayPos = PositionIn(dateFormat, "DD");
  int yearPos = PositionIn(dateFormat, "YYYY");
  found.yearPos = yearPos >= 0 ? yearPos + 2 : PositionIn(dateFormat, "YY");
  if (found.monthPos < 0 || found.yearPos < 0) return false;
  *layout = found;
  return true;
}

int SetUpExpiration(int extraNumber, const char* dateFormat, ExpirationLayout* layout) {
  if (extraNumber == 0) return 0;
  if (extraNumber < 1 || extraNumber > kHighestExtraNumber || dateFormat[0] == '~') return 0;
  return PrepareExpirationFormat(dateFormat, layout) ? extraNumber : 0;
}

std::string ReadExpirationDate(const ExpirationLayout& layout, const char* field,
                               std::size_t available) {
  return FormatDate(layout, ReadDateParts(layout, field, available));
}

bool FitsDateFormat(const char* dateFormat, const ExpirationLayout& layout, const char* field,
                    std::size_t available) {
  const std::string_view format(dateFormat);
  const std::string text = FieldBytes(field, available, 0, kExtraFieldWidth);
  const std::string_view value =
      texttools::TrimTrailingBlanks(texttools::FieldText(text.data(), text.size()));
  if (value.empty()) return true;
  const DateParts parts = ReadDateParts(layout, field, available);
  if (parts.year == 0 && parts.month == 0 && parts.day == 0) return true;
  if (value.size() != format.size()) return false;
  const bool monthLetters = IsAsciiLetter(value[static_cast<std::size_t>(layout.monthPos)]);
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char f = texttools::UpperAscii(format[i]);
    if (f != 'M' && f != 'D' && f != 'Y') continue;
    const bool digit = value[i] >= '0' && value[i] <= '9';
    if (!digit && !(f == 'M' && monthLetters && IsAsciiLetter(value[i]))) return false;
  }
  return true;
}

ExpirationDate ConvertExpirationDate(const ExpirationLayout& layout, const char* field,
                                     std::size_t available) {
  const DateParts parts = ReadDateParts(layout, field, available);
  const bool noDate = parts.year == 0 && parts.month == 0 && parts.day == 0;
  if (noDate || InRange(layout, parts)) return {FormatDate(layout, parts), false};
  return {FormatDate(layout, DateParts{0, 0, 0}), true};
}

}  // namespace userxfer
