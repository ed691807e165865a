// Expiration dates kept as text in one of a VBBS user's Extra fields.
#pragma once

#include <cstddef>
#include <string>

// Where month, day and year stand in the Extra field, counted from 0.
struct ExpirationLayout {
  int monthPos = 0;
  int dayPos = -1;  // -1: the layout has no day
  int yearPos = 0;
};

// The number of the Extra field holding the date for this run; 0: no dates
// are converted and every user gets "000000".
extern int ExtraNumber;

// The layout worked out by PrepareExpirationFormat.
extern ExpirationLayout expirationLayout;

// Highest Extra field number that lies inside the VBBS user record.
constexpr int kHighestExtraNumber = 53;

// Returns the position of the first occurrence of pattern in text, compared
// without regard to case over the pattern's length, or -1 when none.
int FindTextNoCase(const char* text, const char* pattern);

// Works out expirationLayout from dateFormat. Returns true when the layout
// holds a month and a year; otherwise prints the "format not valid" message
// on screen and into the report, sets ExtraNumber to 0 and returns false.
bool PrepareExpirationFormat(const char* dateFormat);

// Sets ExtraNumber for a run from extraNumber and dateFormat: 0 stays 0;
// a field number outside 1 to 53 or an unset format ('~') gives the "format
// not valid" message and 0; otherwise the layout is prepared. Returns the
// resulting ExtraNumber.
int SetUpExpiration(int extraNumber, const char* dateFormat);

// Returns the six characters YYMMDD that expirationLayout reads from an
// Extra field; field points at the field's first byte and available bytes
// can be read from there (bytes past them count as NUL).
std::string ReadExpirationDate(const char* field, std::size_t available);
