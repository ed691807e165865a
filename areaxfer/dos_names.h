// DOS names and paths of the conversion: the download path of a database,
// the DIR file name its name gives, and which names may become one.
#pragma once

#include <cstddef>
#include <string>

namespace areaxfer {

// Size of a DIR file path: DirListPath (63 characters), '\', name (8).
inline constexpr std::size_t kDirPathSize = 80;

// Size of a DownloadPath buffer: at most 31 characters and a terminator.
inline constexpr std::size_t kDownloadPathSize = 32;

// Cuts path after its first TrimmedLength(path, 30) characters and appends a
// backslash unless the cut text ends in one. path must hold 32 bytes; the
// result has at most 31 characters and no trailing blanks.
void AddTrailingBackslash(char* path);

// Builds a database's DownloadPath (kDownloadPathSize bytes) from its 32-byte
// filePath field (text up to its first NUL) and, when the field names no
// drive, the drive of mainVBBSDir. Stores the drive used (two characters, or
// empty when neither names one) in drive (3 bytes). *cutFrom (when given)
// takes the whole path, ending in a backslash, when it is longer than the 30
// characters of a directory list record's field (a trailing backslash aside)
// and so was cut: the cut path names another folder; else it is emptied.
// Returns downloadPath.
const char* MakeDownloadPath(const char* filePathField, const char* mainVBBSDir, char* drive,
                             char* downloadPath, std::string* cutFrom = nullptr);

// Characters of a download path that a directory list record holds.
inline constexpr std::size_t kDownloadPathField = 30;

// Returns true when a database name (NUL-terminated, at most 8 characters)
// gives a plain DOS file name inside the DIR directory: the name up to its
// first blank is one to eight characters, optionally a dot and one to three
// more, each a letter, a digit, one of ! # $ % & ' ( ) - @ ^ _ ` { } ~ or a
// character from 0x80 on, and no DOS device name (CON, NUL, COM1, ...).
bool IsSafeDatabaseName(const char* name);

// Returns the DIR file name a database name gives (up to its first blank),
// in capitals: the form in which the host compares file names.
std::string DirFileName(const char* name);

// Builds the DIR file path of the DIR file name (a database's name or a
// map's DIRNAME) in dirListPath into dirPath (kDirPathSize bytes). Returns
// false when the name is not a plain DOS file name or the path does not
// fit: dirPath then holds the path as given, for messages only.
bool MakeDirFilePath(const char* dirListPath, const char* name, char* dirPath);

}  // namespace areaxfer
