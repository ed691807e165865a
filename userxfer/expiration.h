// Expiration dates kept as text in one of a VBBS user's Extra fields.
#pragma once

#include <cstddef>
#include <string>

namespace userxfer {

// Where month, day and year stand in the Extra field, counted from 0.
struct ExpirationLayout {
  int monthPos = 0;
  int dayPos = -1;  // -1: the layout has no day
  int yearPos = 0;
};

// Highest Extra field number that lies inside the VBBS user record.
constexpr int kHighestExtraNumber = 53;

// Works out *layout from dateFormat. Returns true when the format holds a
// month and a year; otherwise returns false and leaves *layout as it was.
bool PrepareExpirationFormat(const char* dateFormat, ExpirationLayout* layout);

// Returns the Extra field number a run converts dates from, given the field
// number and format asked for: 0 stays 0; a field outside 1 to 53, an unset
// format ('~') or a format without month or year give 0 (the caller tells
// the "format not valid" message when extraNumber was not 0); otherwise
// extraNumber, with *layout worked out.
int SetUpExpiration(int extraNumber, const char* dateFormat, ExpirationLayout* layout);

// Returns the six characters YYMMDD that layout reads from an Extra field;
// field points at the field's first byte and available bytes can be read
// from there (bytes past them count as NUL).
std::string ReadExpirationDate(const ExpirationLayout& layout, const char* field,
                               std::size_t available);

// Bytes of one Extra field.
constexpr int kExtraFieldWidth = 12;

// Returns true when the date in an Extra field (see ReadExpirationDate)
// stands as dateFormat lays it out: as many characters (trailing blanks
// aside) and a digit at each place of M, D and Y (month letters where the
// month is given in letters). An empty field, or one of zeros, fits.
bool FitsDateFormat(const char* dateFormat, const ExpirationLayout& layout, const char* field,
                    std::size_t available);

// An Extra field's date as written into a USERS record.
struct ExpirationDate {
  std::string yymmdd;     // the six characters of expirationDate
  bool notADate = false;  // month, day or year out of range: yymmdd is that of an empty field
};

// Returns the date that layout reads from an Extra field (see
// ReadExpirationDate). A field whose month (1 to 12), day (1 to the month's
// length; February 29 in a year that divides by 4) or year (0 to 99) is out
// of range is converted as an
// empty field is, with notADate set; one whose numbers are all 0 (an empty
// field, 00/00/00) counts as no date and is converted as it reads.
ExpirationDate ConvertExpirationDate(const ExpirationLayout& layout, const char* field,
                                     std::size_t available);

}  // namespace userxfer
