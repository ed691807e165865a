// The VBBS data library: guarded access to the data files of an installed
// VBBS system, read in place while VBBS may be running, and the layouts of
// the records it reads.
//
// No operation returns an error: every failure prints
//   "\n *** Error %i, %s %s *** \n"
// on standard output, waits four seconds and ends the program with the code
// as exit status (its low 8 bits: -99 ends with 157). Readers return their
// record in one shared result buffer of 1048 bytes, valid until the next
// reader call; callers copy what they keep.
//
// The library keeps one current handle for all its files. While keep open is
// set, a reader that honours it (GetNextVBBSDbConfig, the file record readers,
// GetVBBSUser) reads whatever file that handle is; call CloseVBBSDb(0) before
// turning to another file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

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
  char type;               // 0 type letter; 'F' marks file databases
  char group;              // 1 group identifier, as in VBBSDbConfig::group
  uint8_t reserved[126];   // 2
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
  char alias[40];           //   0 name on the board
  char realName[40];        //  40 real name
  char street[40];          //  80 street address
  char city[32];            // 120 city
  char state[3];            // 152 state code
  char zipCode[10];         // 155 postal code
  char voicePhone[12];      // 165 home telephone
  char dataPhone[12];       // 177 business or data telephone
  char password[146];       // 189 password, first 8 characters used
  uint8_t screenLines;      // 335 lines per screen page
  uint8_t reserved1;        // 336
  int16_t userDate[3];      // 337 a date as three numbers, the last the year
  uint8_t reserved2[30];    // 343
  int16_t securityLevel;    // 373 security level
  char lastCallDate[10];    // 375 last call as YYMMDD
  uint16_t callCount;       // 385 number of calls
  uint8_t reserved3[19];    // 387
  char extra[416];          // 406 Extra1, Extra2, ... 12 bytes each (see VBBSUserExtra)
  uint16_t uploadCount;     // 822 number of uploads
  uint8_t reserved4[2];     // 824
  int32_t uploadKBytes;     // 826 kilobytes uploaded
  uint16_t downloadCount;   // 830 number of downloads
  uint8_t reserved5[2];     // 832
  int32_t downloadKBytes;   // 834 kilobytes downloaded
  int32_t messagesLeft1;    // 838 messages left, first counter
  int32_t messagesLeft2;    // 842 messages left, second counter
  int32_t messagesRead;     // 846 messages read
  uint8_t reserved6[198];   // 850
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

// Returns the 12 bytes of Extra n of a user record, or nullptr when n is
// outside 1..53.
const char* VBBSUserExtra(const VBBSUserRecord& user, int n);

// The first 360 bytes of "SYSPATHS.CFG".
struct VBBSPaths {
  uint8_t reserved[80];    //   0
  char dataPath[200];      //  80 directory of "USERFILE.DAT"
  char databasePath[80];   // 280 directory of the databases' .DAT and .BIN files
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

// Text of a fixed-width field: up to its first NUL or the end of the field,
// trailing blanks removed. Returns the text.
std::string VBBSFieldText(const char* field, std::size_t width);

// Returns the text of a fixed-width char array field (as VBBSFieldText).
template <std::size_t N>
std::string VBBSFieldText(const char (&field)[N]) {
  return VBBSFieldText(field, N);
}

// --- Set-up, guarded file access and the single way of failing ---

// Stores the VBBS main directory and loads "SYSPATHS.CFG" from it; sets keep
// open off, read-only mode, no current handle. Returns 0 (failures end the
// program).
int16_t SetVBBSMainDir(const char* mainDir);

// Sets keep open (nonzero: readers leave their file open as current handle)
// and the open mode (kVBBSReadOnly, kVBBSReadWrite, kVBBSAppend) for the
// following reader calls.
void SetVBBSAccessMode(int16_t keepOpen, uint16_t openFlags);

// Opens an existing file in a library open mode with deny-none sharing and
// makes it the current and last opened file. Returns its handle; a failure
// ends the program with -99 "Opening File: " and the path.
int16_t OpenVBBSFile(const char* path, uint16_t openFlags);

// Reads count bytes. Returns count, or 0 at end of file; a short or failed
// read ends the program with -99 "Reading from: <path>".
uint16_t ReadVBBSFile(int16_t handle, void* buffer, uint16_t count);

// Writes count bytes. Returns count; a short or failed write ends the program
// with -99 "Writing to: <path>".
uint16_t WriteVBBSFile(int16_t handle, const void* buffer, uint16_t count);

// Moves the file position (origin 0 start, 1 current, 2 end); a failure ends
// the program with -97 "Seeking record in: <path>".
void SeekVBBSFile(int16_t handle, int32_t offset, int16_t origin);

// Closes handle, or the current handle when handle is 0; afterwards there is
// no current handle.
void CloseVBBSDb(int16_t handle);

// Prints "\n *** Error <code>, <text1> <text2> *** \n", waits four seconds
// and ends the program with code as exit status. Does not return.
[[noreturn]] void ReportVBBSError(int16_t code, const char* text1, const char* text2);

// --- File database configuration ---

// Returns the next entry of "DATABASE.CFG" in the shared result buffer, or
// 131 zero bytes after the last one; the call after that starts again with
// the first entry. Honours keep open, open mode and current handle.
const VBBSDbConfig* GetNextVBBSDbConfig();

// Returns the type letter of the first "DBGROUP.CFG" entry for group, or 0
// when there is none. Reads the file anew on each call, up to that entry.
char GetDBType(char group);

// --- File database records ---

// Returns the first record of database dbName's ".DAT" (or, with a current
// handle, the record at its position), or 582 zero bytes when there is none.
const VBBSFileRecord* GetVBBSDbFirstFileRecord(const char* dbName);

// Returns the record after the one read last, or 582 zero bytes at the end.
// Called with no record read (or after the end) it ends the program with 90.
const VBBSFileRecord* GetVBBSDbNextFileRecord();

// Returns the number of whole records in database dbName's ".DAT"; 0 when the
// file cannot be opened.
int32_t GetVBBSDbRecordCount(const char* dbName);

// Reads the length - 1 bytes of a long description at offset of database
// dbName's ".BIN" into dest as they are; nothing for a length below 2, and
// length - 1 NUL bytes for an offset at or past the end of the file. dest
// must hold length - 1 bytes: callers bound a record's binLength to their
// buffer first. Returns 0.
int16_t GetVBBSDbBinRecord(const char* dbName, char* dest, uint16_t length, int32_t offset);

// Returns the first record whose fileName equals fileName (without regard to
// case), searching from the position of a kept-open file or else from the
// start, or 582 zero bytes. Cuts fileName and the found name at their first
// space, in place.
const VBBSFileRecord* GetVBBSDbFileRecord(const char* dbName, char* fileName);

// Writes record into database dbName's ".DAT": mode 1 and 3 replace the
// record read last, 2 finds fileName and replaces it, 4 appends; any other
// mode ends the program with 98. Returns 0 done, -1 the record at the
// position no longer carries fileName, -2 no record of that name. Leaves no
// current handle.
int16_t PutVBBSDbFileRecord(const char* dbName, char* fileName, VBBSFileRecord record,
                            int16_t mode);

// --- User file ---

// Returns user userNumber (1, 2, ...) of "USERFILE.DAT", or 1048 zero bytes
// when the record would begin at or past the end of the file. Honours keep
// open, open mode and current handle.
const VBBSUserRecord* GetVBBSUser(int16_t userNumber);

// --- System paths and main configuration ---

// Returns the system paths: the stored record once SetVBBSMainDir has loaded
// it, else the first 360 bytes of "SYSPATHS.CFG" (all zero for an empty file).
const VBBSPaths* GetVBBSPaths();

// Returns the first 362 bytes of "MAIN.CFG" of the main directory.
const VBBSMainConfig* GetVBBSMainConfig();
