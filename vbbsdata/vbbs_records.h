// The layouts of the VBBS files the library reads: open modes, sizes and
// the packed records, mapped byte for byte onto the files. The bottom of the
// library: vbbsdata.h and the library's own state build on it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "VBBS records are little-endian and are mapped onto packed structs");

// Open modes for SetVBBSAccessMode and OpenVBBSFile. All are binary and
// none creates a file; any other value opens read-only.
constexpr uint16_t kVBBSReadOnly = 1;   // read only
constexpr uint16_t kVBBSReadWrite = 2;  // read and write
constexpr uint16_t kVBBSAppend = 3;     // write at the end of the file

// Size of the shared result buffer: the largest record, VBBSUserRecord.
constexpr std::size_t kVBBSResultSize = 1048;

// Longest path the library builds from a directory and a file name, in
// characters (its path buffers hold 64 bytes with the NUL); a longer one is
// refused with the reader's "Bad filename or path" error line.
constexpr std::size_t kVBBSMaxPath = 63;

// The records below are packed: their multi-byte fields may lie at odd
// offsets. Read such a field by value (int32_t size = record.fileSize;) and
// never bind a reference or pointer to it: EXPECT_EQ, std::min and std::max
// take references, so write +record.fileSize there.
#pragma pack(push, 1)

// One entry of "DATABASE.CFG" (131 bytes). A zero first byte of name ends the
// walk.
struct VBBSDbConfig {
  char name[8];           //   0 database name, base name of its .DAT and .BIN; no NUL at 8 chars
  char filePath[32];      //   8 download directory of the database's files
  char description[34];   //  40 the database's title
  char group;             //  74 group identifier, looked up in "DBGROUP.CFG"
  uint8_t reserved1[26];  //  75
  int16_t cdRom;          // 101 1 = files lie on a CD-ROM
  uint8_t reserved2[28];  // 103
};
static_assert(sizeof(VBBSDbConfig) == 131);
static_assert(offsetof(VBBSDbConfig, name) == 0);
static_assert(offsetof(VBBSDbConfig, filePath) == 8);
static_assert(offsetof(VBBSDbConfig, description) == 40);
static_assert(offsetof(VBBSDbConfig, group) == 74);
static_assert(offsetof(VBBSDbConfig, reserved1) == 75);
static_assert(offsetof(VBBSDbConfig, cdRom) == 101);
static_assert(offsetof(VBBSDbConfig, reserved2) == 103);

// One entry of "DBGROUP.CFG" (128 bytes).
struct VBBSDbGroup {
  char type;              // 0 type letter; 'F' marks file databases
  char group;             // 1 group identifier, as in VBBSDbConfig::group
  uint8_t reserved[126];  // 2
};
static_assert(sizeof(VBBSDbGroup) == 128);
static_assert(offsetof(VBBSDbGroup, type) == 0);
static_assert(offsetof(VBBSDbGroup, group) == 1);
static_assert(offsetof(VBBSDbGroup, reserved) == 2);

// One file entry of a database's ".DAT" file (582 bytes).
struct VBBSFileRecord {
  uint8_t reserved1[268];  //   0
  char description[64];    // 268 short description; zero first byte: end of the listing
  int16_t status;          // 332 0 = listed, anything else = left out
  char uploadDate[44];     // 334 month letters at 4, day at 8, two-digit year at 14
  int32_t fileSize;        // 378 size in bytes
  char fileName[96];       // 382 DOS file name, at most 12 characters used
  int32_t binOffset;       // 478 offset of the long description in the ".BIN" file
  int32_t binLength;       // 482 its length including one terminating byte; < 2: none
  uint8_t reserved2[96];   // 486
};
static_assert(sizeof(VBBSFileRecord) == 582);
static_assert(offsetof(VBBSFileRecord, reserved1) == 0);
static_assert(offsetof(VBBSFileRecord, description) == 268);
static_assert(offsetof(VBBSFileRecord, status) == 332);
static_assert(offsetof(VBBSFileRecord, uploadDate) == 334);
static_assert(offsetof(VBBSFileRecord, fileSize) == 378);
static_assert(offsetof(VBBSFileRecord, fileName) == 382);
static_assert(offsetof(VBBSFileRecord, binOffset) == 478);
static_assert(offsetof(VBBSFileRecord, binLength) == 482);
static_assert(offsetof(VBBSFileRecord, reserved2) == 486);

// Offsets inside VBBSFileRecord::uploadDate.
constexpr std::size_t kVBBSDateMonthAt = 4;  // three-letter month, any case
constexpr std::size_t kVBBSDateDayAt = 8;    // day, decimal
constexpr std::size_t kVBBSDateYearAt = 14;  // last two digits of the year, decimal

// One user record of "USERFILE.DAT" (1048 bytes); user n starts at
// (n - 1) * 1048. A zero first byte of alias ends the user list.
struct VBBSUserRecord {
  char alias[40];          //   0 name on the board
  char realName[40];       //  40 real name
  char street[40];         //  80 street address
  char city[32];           // 120 city
  char state[3];           // 152 state code
  char zipCode[10];        // 155 postal code
  char voicePhone[12];     // 165 home telephone
  char dataPhone[12];      // 177 business or data telephone
  char password[146];      // 189 password, first 8 characters used
  uint8_t screenLines;     // 335 lines per screen page
  uint8_t reserved1;       // 336
  int16_t userDate[3];     // 337 a date as three numbers, the last the year
  uint8_t reserved2[30];   // 343
  int16_t securityLevel;   // 373 security level
  char lastCallDate[10];   // 375 last call as YYMMDD
  uint16_t callCount;      // 385 number of calls
  uint8_t reserved3[19];   // 387
  char extra[416];         // 406 Extra1, Extra2, ... 12 bytes each (see VBBSUserExtra)
  uint16_t uploadCount;    // 822 number of uploads
  uint8_t reserved4[2];    // 824
  int32_t uploadKBytes;    // 826 kilobytes uploaded
  uint16_t downloadCount;  // 830 number of downloads
  uint8_t reserved5[2];    // 832
  int32_t downloadKBytes;  // 834 kilobytes downloaded
  int32_t messagesLeft1;   // 838 messages left, first counter
  int32_t messagesLeft2;   // 842 messages left, second counter
  int32_t messagesRead;    // 846 messages read
  uint8_t reserved6[198];  // 850
};
static_assert(sizeof(VBBSUserRecord) == 1048);
static_assert(offsetof(VBBSUserRecord, alias) == 0);
static_assert(offsetof(VBBSUserRecord, realName) == 40);
static_assert(offsetof(VBBSUserRecord, street) == 80);
static_assert(offsetof(VBBSUserRecord, city) == 120);
static_assert(offsetof(VBBSUserRecord, state) == 152);
static_assert(offsetof(VBBSUserRecord, zipCode) == 155);
static_assert(offsetof(VBBSUserRecord, voicePhone) == 165);
static_assert(offsetof(VBBSUserRecord, dataPhone) == 177);
static_assert(offsetof(VBBSUserRecord, password) == 189);
static_assert(offsetof(VBBSUserRecord, screenLines) == 335);
static_assert(offsetof(VBBSUserRecord, reserved1) == 336);
static_assert(offsetof(VBBSUserRecord, userDate) == 337);
static_assert(offsetof(VBBSUserRecord, reserved2) == 343);
static_assert(offsetof(VBBSUserRecord, securityLevel) == 373);
static_assert(offsetof(VBBSUserRecord, lastCallDate) == 375);
static_assert(offsetof(VBBSUserRecord, callCount) == 385);
static_assert(offsetof(VBBSUserRecord, reserved3) == 387);
static_assert(offsetof(VBBSUserRecord, extra) == 406);
static_assert(offsetof(VBBSUserRecord, uploadCount) == 822);
static_assert(offsetof(VBBSUserRecord, reserved4) == 824);
static_assert(offsetof(VBBSUserRecord, uploadKBytes) == 826);
static_assert(offsetof(VBBSUserRecord, downloadCount) == 830);
static_assert(offsetof(VBBSUserRecord, reserved5) == 832);
static_assert(offsetof(VBBSUserRecord, downloadKBytes) == 834);
static_assert(offsetof(VBBSUserRecord, messagesLeft1) == 838);
static_assert(offsetof(VBBSUserRecord, messagesLeft2) == 842);
static_assert(offsetof(VBBSUserRecord, messagesRead) == 846);
static_assert(offsetof(VBBSUserRecord, reserved6) == 850);
static_assert(sizeof(VBBSUserRecord) == kVBBSResultSize);

// Extra N occupies the 12 bytes at offset 394 + 12 * N of the user record;
// N runs from 1 to 53 (the last that ends inside the record). The fields
// beyond Extra34 overlap the counters that follow the Extra area.
constexpr std::size_t kVBBSExtraSize = 12;
constexpr int kVBBSExtraLast = 53;

// Returns the offset of Extra n in a user record, or -1 when n is outside 1..53.
constexpr long VBBSUserExtraOffset(int n) {
  return n >= 1 && n <= kVBBSExtraLast ? 394 + 12L * n : -1;
}

// The first 360 bytes of "SYSPATHS.CFG".
struct VBBSPaths {
  uint8_t reserved[80];   //   0
  char dataPath[200];     //  80 directory of "USERFILE.DAT"
  char databasePath[80];  // 280 directory of the databases' .DAT and .BIN files
};
static_assert(sizeof(VBBSPaths) == 360);
static_assert(offsetof(VBBSPaths, reserved) == 0);
static_assert(offsetof(VBBSPaths, dataPath) == 80);
static_assert(offsetof(VBBSPaths, databasePath) == 280);

// The first 362 bytes of "MAIN.CFG", not interpreted.
struct VBBSMainConfig {
  uint8_t bytes[362];
};
static_assert(sizeof(VBBSMainConfig) == 362);

#pragma pack(pop)
