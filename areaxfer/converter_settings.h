// The file-area converter's settings for one run, and the values derived
// from them once the switches are applied.
#pragma once

#include <cstdint>

namespace areaxfer {

// Every text field is NUL-terminated and holds at most size - 1 characters.
// The fields carry the names of their keys in section [AREAXFER].
struct ConverterSettings {
  char MainVBBSDir[64];        // VBBS main directory, default "\VBBS"
  char UseDIZ[3];              // Y/y: descriptions from FILE_ID.DIZ, default "Y"
  char TEMP[64];               // scratch directory, default "\TEMP"
  char Limit[6];               // most databases that may qualify, default "32767"
  char FileConfNo[6];          // conference to update, default "0"
  char PCBDAT[64];             // PCBOARD.DAT path, default "\PCB\PCBOARD.DAT"
  char UpdatePCBDir[3];        // Y/y: update the conference files, default "Y"
  char DirSortOrder[2];        // sort value of directory list records, default "1"
  char DirListPath[64];        // directory of the DIR files, default "\PCB\GEN"
  char AskBeforeOverwrite[3];  // N/n: never ask, answer O; default "Y"
  char SkipCDs[3];             // N/n: convert CD-ROM databases too; default "Y"
  char DirFilter[9];           // the one database to convert, "ALL" or empty
  char DriveFilter[3];         // drive letter of the databases to convert, or empty

  // Derived once after the switches.
  bool askFlag;              // false when AskBeforeOverwrite begins with N/n
  bool skipCdFlag;           // false when SkipCDs begins with N/n
  int16_t limit;             // the number in Limit
  uint8_t sortValue;         // low 8 bits of the number in DirSortOrder
  int16_t conferenceNumber;  // the number in FileConfNo (when updating)
};

}  // namespace areaxfer
