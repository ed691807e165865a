// PCBoard's USERS.INF: header, three application headers (PCBALIAS,
// PCBADDRESS, PCBVERIFY) and one record per user.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/block_writer.h"
#include "userxfer/report.h"
#include "userxfer/user_record.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

static_assert(std::endian::native == std::endian::little,
              "USERS.INF records are little-endian and are mapped onto packed structs");

#pragma pack(push, 1)

// The file header (16 bytes).
struct InfFileHeader {
  uint16_t version;              //  0 145
  uint16_t extendedConferences;  //  2 conferences from 40 on
  uint16_t staticSize;           //  4 33, the fixed part of a user record
  int32_t confAreaSize;          //  6 conference area per user
  uint16_t appCount;             // 10 3
  int32_t recordSize;            // 12 whole user record
};
static_assert(sizeof(InfFileHeader) == 16);
static_assert(offsetof(InfFileHeader, version) == 0);
static_assert(offsetof(InfFileHeader, extendedConferences) == 2);
static_assert(offsetof(InfFileHeader, staticSize) == 4);
static_assert(offsetof(InfFileHeader, confAreaSize) == 6);
static_assert(offsetof(InfFileHeader, appCount) == 10);
static_assert(offsetof(InfFileHeader, recordSize) == 12);

// One application header (34 bytes).
struct InfAppHeader {
  char appName[15];      //  0 zero-terminated, zero-filled
  uint16_t appVersion;   // 15 10
  uint16_t appDataSize;  // 17 bytes of the application's data per user
  uint16_t appConfSize;  // 19 0
  char appKeyword[9];    // 21 empty
  int32_t appOffset;     // 30 offset of the data inside a user record
};
static_assert(sizeof(InfAppHeader) == 34);
static_assert(offsetof(InfAppHeader, appName) == 0);
static_assert(offsetof(InfAppHeader, appVersion) == 15);
static_assert(offsetof(InfAppHeader, appDataSize) == 17);
static_assert(offsetof(InfAppHeader, appConfSize) == 19);
static_assert(offsetof(InfAppHeader, appKeyword) == 21);
static_assert(offsetof(InfAppHeader, appOffset) == 30);

// The fixed part of a user record (33 bytes).
struct InfUserStatic {
  char name[25];         //  0 the USERS record's name
  int32_t messagesRead;  // 25
  int32_t messagesLeft;  // 29
};
static_assert(sizeof(InfUserStatic) == 33);
static_assert(offsetof(InfUserStatic, name) == 0);
static_assert(offsetof(InfUserStatic, messagesRead) == 25);
static_assert(offsetof(InfUserStatic, messagesLeft) == 29);

// The application data that follows the conference area (210 bytes).
struct InfUserApps {
  char alias[25];    //   0 PCBALIAS
  char street1[50];  //  25 PCBADDRESS
  char street2[50];  //  75
  char city[25];     // 125
  char state[10];    // 150
  char zipCode[10];  // 160
  char country[15];  // 170
  char verify[25];   // 185 PCBVERIFY
};
static_assert(sizeof(InfUserApps) == 210);
static_assert(offsetof(InfUserApps, alias) == 0);
static_assert(offsetof(InfUserApps, street1) == 25);
static_assert(offsetof(InfUserApps, street2) == 75);
static_assert(offsetof(InfUserApps, city) == 125);
static_assert(offsetof(InfUserApps, state) == 150);
static_assert(offsetof(InfUserApps, zipCode) == 160);
static_assert(offsetof(InfUserApps, country) == 170);
static_assert(offsetof(InfUserApps, verify) == 185);

#pragma pack(pop)

// Size of the file header and the three application headers together.
constexpr int kInfHeadersSize = 16 + 3 * 34;

// Returns the size of a user record whose conference area is confAreaSize
// bytes: the fixed part, the conference area and the application data.
constexpr std::size_t InfRecordSize(std::size_t confAreaSize) {
  return sizeof(InfUserStatic) + confAreaSize + sizeof(InfUserApps);
}

// Returns the number of extended conferences for the highest conference
// (0 when it is 39 or below).
long InfExtendedConferences(long highestConference);

// Returns the conference area size of a user record for the highest
// conference: 10 up to 39, else 5 * ((H - 40) / 8 + 3) + 4 * (H - 39).
long InfConfAreaSize(long highestConference);

// Highest conference whose conference area still fits in 65,535 bytes.
constexpr long kHighestInfConference = 14206;

// A USERS.INF being written: its file, the user records not yet written
// (whole records only) and the zero conference area of every record.
struct InfFile {
  platform::BlockWriter records;  // records.handle 0: no USERS.INF, or no more records
  std::vector<uint8_t> confArea;  // set by WriteInfHeader
};

// Builds the headers for highestConference (0 to kHighestInfConference) and
// the zero conference area, and writes the headers into file, which inf then
// takes records for. Returns 0, or -1 after the header warning (screen and
// report) when a write failed: file is then cut back to nothing and inf
// takes no records.
int WriteInfHeader(InfFile& inf, Report& report, int file, long highestConference);

// Appends the USERS.INF record of a user (nothing without a file). Records
// are written a block at a time (see FlushInfFile). Returns false when a
// write failed: the file then ends at the last whole record and inf takes
// no more records (a later one would stand at the wrong place).
bool WriteInfUser(InfFile& inf, const VBBSUserRecord& record, const PcbUserRecord& pcbRecord);

// Writes the user records that WriteInfUser still holds. Returns false as
// WriteInfUser does. Call it before the file is closed.
bool FlushInfFile(InfFile& inf);

}  // namespace userxfer
