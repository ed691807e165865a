// Conference records of a PCBoard installation: the conference data file
// (ConferenceDataFile + ".@@@") and, for version 15.0, the additional
// conference file (ConferenceDataFile + ".ADD"). PCBOARD.DAT must be loaded.
// The open files are kept in PcbState() (mainFile, addFile, addFileOpen).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kConferenceMainSize = 548;          // bytes of the main record
constexpr int kConferenceAdditionalSize = 127;    // bytes kept of the additional record
constexpr int kConferenceAdditionalStride = 256;  // record spacing of the .ADD file

// One conference as read: the main record followed by the additional record.
struct ConferenceRecord {
  uint8_t MainData[482];                              // not interpreted
  char DirListFile[33];                               // directory list file path, NUL-terminated
  char DlPathListFile[33];                            // download path list path, NUL-terminated
  uint8_t AdditionalData[kConferenceAdditionalSize];  // zero when there is none
};
static_assert(sizeof(ConferenceRecord) == 675);
static_assert(offsetof(ConferenceRecord, DirListFile) == 482);
static_assert(offsetof(ConferenceRecord, DlPathListFile) == 515);
static_assert(offsetof(ConferenceRecord, AdditionalData) == kConferenceMainSize);

// Opens the conference data file, and for version 15.0 the additional file.
// Returns 0, or -1 when the conference data file cannot be opened (already
// reported and logged). A missing additional file is not an error.
int OpenConferenceFiles();

// Reads conference n into record, which is cleared first. Returns 0 when
// read; 1 when n is above HighestConference (nothing read); -1 when the main
// record, or the additional record while that file is open, is not there in
// full.
int ReadConferenceRecord(uint16_t n, ConferenceRecord& record);

// Returns HighestConference of the loaded PCBOARD.DAT.
int HighestConferenceNumber();

// Returns the path of the conference data file (ConferenceDataFile + ".@@@").
std::string ConferenceDataPath();

// Closes what OpenConferenceFiles opened; harmless when already closed.
void CloseConferenceFiles();
