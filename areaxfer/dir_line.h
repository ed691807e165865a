// The lines of a PCBoard DIR file, CP437 text with CR LF line ends:
//   empty line
//   0xC9, 64 x 0xCD, 0xBB                            top border
//   0xBA, blank, description right-aligned in 32, 31 blanks, 0xBA
//   0xC8, 64 x 0xCD, 0xBC                            bottom border
//   empty line
//   per listed file: its file line, then up to 59 continuation lines
// File line (columns from 1): 1-12 file name, 13 blank, 14-21 size right-
// aligned (a longer number widens the line), 22-23 blanks, 24-31 date
// MM-DD-YY, 32-33 blanks, 34-77 first description line padded to 44.
// Continuation line: 31 blanks, '|', blank, the description line padded to 44.
#pragma once

#include <cstddef>

#include "areaxfer/reflow.h"
#include "vbbsdata/vbbs_records.h"

namespace areaxfer {

// PCBoard reads no more continuation lines than this for one file.
inline constexpr int kMaxContinuationLines = 59;

// Longest text one DIR line formatter writes (CR LF included): a file line
// with the widest size.
inline constexpr std::size_t kDirLineMax = 96;

// Returns 1-12 for the month abbreviation at offset 4 of an uploadDate field
// (44 bytes; "JAN" to "DEC", any case), 0 for anything else.
int MonthFromDate(const char* date);

// Returns the decimal number at offset 8 of an uploadDate field (blanks and
// tabs skipped, optional sign, digits up to the first other character, 0
// when none; held to 16-bit range).
int DayFromDate(const char* date);

// Returns the decimal number at offset 14 of an uploadDate field, read as
// DayFromDate reads it.
int YearFromDate(const char* date);

// Formats the five heading lines and the empty line after them into out
// (at least 400 bytes) for a database description (34-byte field, text up to
// its NUL, trailing blanks dropped). Returns the number of bytes.
std::size_t FormatDirHeading(char* out, const char* descriptionField);

// Formats the file line of record with the first description line into out
// (kDirLineMax bytes). Returns the number of bytes, CR LF included.
std::size_t FormatFileLine(char* out, const VBBSFileRecord& record, const char* firstLine);

// Formats a continuation line carrying line into out (kDirLineMax bytes).
// Returns the number of bytes, CR LF included.
std::size_t FormatContinuationLine(char* out, const char* line);

// Writes the file line of record carrying the first length characters of
// line (LineCutter::kLineSize bytes readable, as a LineCutter line) at out,
// where kDirLineMax bytes may be written: a few bytes past the line's end
// are. Returns the line's length, CR LF included.
std::size_t PutFileLine(char* out, const VBBSFileRecord& record, const char* line,
                        std::size_t length);

// Writes a continuation line carrying the first length characters of line
// (as PutFileLine takes it) at out, 81 bytes written. Returns the line's
// length, CR LF included.
std::size_t PutContinuationLine(char* out, const char* line, std::size_t length);

// Returns true when the file name field (its first 12 characters, up to a
// NUL) holds a control character (below 32, or 127), which a file line
// shows as '_'.
bool FileNameHasControl(const VBBSFileRecord& record);

// Returns true when the upload date field holds a month abbreviation, a day
// of 1 to 31 and a two-digit year, or nothing but blanks and NULs (no date).
bool UploadDateIsADate(const VBBSFileRecord& record);

}  // namespace areaxfer
