// The conversion of the VBBS file databases into PCBoard DIR files.
//
// A DIR file is CP437 text with CR LF line ends:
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
#include <cstdint>

#include "areaxfer/areaxfer_screens.h"
#include "areaxfer/run_state.h"
#include "vbbsdata/vbbsdata.h"

// Size of a DownloadPath buffer: at most 31 characters and a terminator.
inline constexpr std::size_t kDownloadPathSize = 32;

// PCBoard reads no more continuation lines than this for one file.
inline constexpr int kMaxContinuationLines = 59;

// Longest text one DIR line formatter writes (CR LF included): a file line
// with the widest size.
inline constexpr std::size_t kDirLineMax = 96;

// Converts every qualifying file database of run.settings into a DIR file
// (run step 11), reading FILE_ID.DIZ texts and long descriptions into
// run.loadBuffer. Returns an end with exit code 0 when all databases were
// done and written; else the early end: 3 after ESC or Ctrl-C (SIGINT),
// 143 or 129 after SIGTERM or SIGHUP, 9 at the database limit, 5 at once
// when the directory list or download path list could not be written, and 5
// after the last database when a DIR file could not be created (name not a
// plain DOS file name, used already in this run, locked by another program)
// or written completely, or a directory list record was refused. The DIR
// file being written when the run stops keeps every file listed so far.
RunEnd ConvertFileDatabases(AreaxferRun& run);

// Writes the lines buffered for the DIR file being written (whole listed
// files only) and closes it; for an end in the middle of a database. Returns
// false when a write or the close failed, true also when none is open.
bool FinishDirFile(DirWriter& dir);

// Returns the position after the last character other than a blank among the
// first bound characters of text (not past its NUL); 0 when there is none.
std::size_t TrimmedLength(const char* text, std::size_t bound);

// Copies source (at most n characters, not past its NUL) into destination
// from position on and fills the rest of the n places with zero bytes.
// Returns position + n.
std::size_t CopyAt(char* destination, std::size_t position, const char* source, std::size_t n);

// Cuts path after its first TrimmedLength(path, 30) characters and appends a
// backslash unless the cut text ends in one. path must hold 32 bytes; the
// result has at most 31 characters and no trailing blanks.
void AddTrailingBackslash(char* path);

// Builds a database's DownloadPath (kDownloadPathSize bytes) from its 32-byte
// filePath field (text up to its first NUL) and, when the field names no
// drive, the drive of mainVBBSDir. Stores the drive used (two characters, or
// empty when neither names one) in drive (3 bytes). Returns downloadPath.
const char* MakeDownloadPath(const char* filePathField, const char* mainVBBSDir, char* drive,
                             char* downloadPath);

// Returns true when a database name (NUL-terminated, at most 8 characters)
// gives a plain DOS file name inside the DIR directory: the name up to its
// first blank is one to eight characters, optionally a dot and one to three
// more, each a letter, a digit, one of ! # $ % & ' ( ) - @ ^ _ ` { } ~ or a
// character from 0x80 on, and no DOS device name (CON, NUL, COM1, ...).
bool IsSafeDatabaseName(const char* name);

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

// Builds a listed file's description into descriptionText (2048 bytes): the
// FILE_ID.DIZ text when useDiz and the archive gives one (read through
// loadBuffer, 2048 bytes), else the short description, a blank and the long
// description. Returns true when the text keeps its own lines (every line
// 44 characters or shorter, from an archive), false for running text.
// *source (when given) tells where the text came from, *textLength (when
// given) the text's length.
bool BuildDescription(const VBBSFileRecord& record, const char* dbName, const char* filePathField,
                      bool useDiz, char* loadBuffer, char* descriptionText,
                      DescriptionSource* source = nullptr, std::size_t* textLength = nullptr);
