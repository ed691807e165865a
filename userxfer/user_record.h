// PCBoard's USERS record (400 bytes) and its conversion from a VBBS user.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "userxfer/expiration.h"
#include "vbbsdata/vbbsdata.h"

namespace userxfer {

static_assert(std::endian::native == std::endian::little,
              "PCBoard records are little-endian and are mapped onto packed structs");

#pragma pack(push, 1)

// One record of PCBoard's USERS file; record n describes user n. Text fields
// are padded with spaces to their width and carry no terminator.
struct PcbUserRecord {
  char name[25];                   //   0 real name, upper case
  char city[24];                   //  25 city and state, upper case
  char password[12];               //  49 8 characters upper case, then 4 spaces
  char businessPhone[13];          //  61 12 characters, then a space
  char homePhone[13];              //  74 12 characters, then a space
  char lastDateOn[6];              //  87 YYMMDD
  char lastTimeOn[5];              //  93 HH:MM
  char expertMode;                 //  98 'N'
  char protocol;                   //  99 ' '
  uint8_t packedFlags;             // 100 0
  char lastDirScanDate[6];         // 101 "940101"
  uint8_t securityLevel;           // 107 0 to 255
  uint16_t timesOn;                // 108 calls
  uint8_t pageLength;              // 110 lines per page
  uint16_t uploads;                // 111
  uint16_t downloads;              // 113
  uint8_t dailyDownloadBytes[8];   // 115 MBF double
  char userComment[30];            // 123 spaces
  char sysopComment[30];           // 153 "Converted from VBBS", spaces
  uint16_t elapsedTimeOn;          // 183 0
  char expirationDate[6];          // 185 YYMMDD
  uint8_t expiredSecurityLevel;    // 191
  uint8_t lastConference;          // 192 0
  uint8_t confRegisteredFlags[5];  // 193 conferences 0 to 39, one bit each
  uint8_t confExpiredFlags[5];     // 198
  uint8_t confSelectedFlags[5];    // 203
  uint8_t totalDownloadBytes[8];   // 208 MBF double
  uint8_t totalUploadBytes[8];     // 216 MBF double
  char deleteFlag;                 // 224 'N'
  uint8_t lastMessageRead[160];    // 225 40 message numbers of 4 bytes
  int32_t infRecordNumber;         // 385 record number in USERS.INF
  uint8_t flags;                   // 389 0
  uint8_t reserved[8];             // 390 0
  uint16_t lastConference16;       // 398 0
};
static_assert(sizeof(PcbUserRecord) == 400);
static_assert(offsetof(PcbUserRecord, name) == 0);
static_assert(offsetof(PcbUserRecord, city) == 25);
static_assert(offsetof(PcbUserRecord, password) == 49);
static_assert(offsetof(PcbUserRecord, businessPhone) == 61);
static_assert(offsetof(PcbUserRecord, homePhone) == 74);
static_assert(offsetof(PcbUserRecord, lastDateOn) == 87);
static_assert(offsetof(PcbUserRecord, lastTimeOn) == 93);
static_assert(offsetof(PcbUserRecord, expertMode) == 98);
static_assert(offsetof(PcbUserRecord, protocol) == 99);
static_assert(offsetof(PcbUserRecord, packedFlags) == 100);
static_assert(offsetof(PcbUserRecord, lastDirScanDate) == 101);
static_assert(offsetof(PcbUserRecord, securityLevel) == 107);
static_assert(offsetof(PcbUserRecord, timesOn) == 108);
static_assert(offsetof(PcbUserRecord, pageLength) == 110);
static_assert(offsetof(PcbUserRecord, uploads) == 111);
static_assert(offsetof(PcbUserRecord, downloads) == 113);
static_assert(offsetof(PcbUserRecord, dailyDownloadBytes) == 115);
static_assert(offsetof(PcbUserRecord, userComment) == 123);
static_assert(offsetof(PcbUserRecord, sysopComment) == 153);
static_assert(offsetof(PcbUserRecord, elapsedTimeOn) == 183);
static_assert(offsetof(PcbUserRecord, expirationDate) == 185);
static_assert(offsetof(PcbUserRecord, expiredSecurityLevel) == 191);
static_assert(offsetof(PcbUserRecord, lastConference) == 192);
static_assert(offsetof(PcbUserRecord, confRegisteredFlags) == 193);
static_assert(offsetof(PcbUserRecord, confExpiredFlags) == 198);
static_assert(offsetof(PcbUserRecord, confSelectedFlags) == 203);
static_assert(offsetof(PcbUserRecord, totalDownloadBytes) == 208);
static_assert(offsetof(PcbUserRecord, totalUploadBytes) == 216);
static_assert(offsetof(PcbUserRecord, deleteFlag) == 224);
static_assert(offsetof(PcbUserRecord, lastMessageRead) == 225);
static_assert(offsetof(PcbUserRecord, infRecordNumber) == 385);
static_assert(offsetof(PcbUserRecord, flags) == 389);
static_assert(offsetof(PcbUserRecord, reserved) == 390);
static_assert(offsetof(PcbUserRecord, lastConference16) == 398);

#pragma pack(pop)

// What the conversion of every user of a run reads.
struct UserConversion {
  int extraNumber = 0;            // Extra field of the expiration date; 0: none, "000000"
  ExpirationLayout layout;        // where the date stands in that field
  int expiredSecurityLevel = 20;  // written into every record (low 8 bits)
};

// Writes value as an 8-byte Microsoft Binary Format double into destination
// (exponent in byte 7, sign in the top bit of byte 6). Zero and negative
// values give seven zero bytes and 0x80.
void LongToBasicDouble(int64_t value, uint8_t destination[8]);

// Joins the state to the city in the 32-byte city field (rewritten in place)
// and returns it: after a comma in the city's first 21 characters, else as
// ", " and the state after the city's last non-blank character.
char* JoinCityState(char city[32], const char state[3]);

// Returns the USERS record of VBBS user userNumber under conversion; the
// caller counts its securityLevel. When dateNotADate is given it is set to
// whether the user's expiration date was out of range (see
// ConvertExpirationDate).
PcbUserRecord ConvertVBBSUser(int userNumber, VBBSUserRecord record,
                              const UserConversion& conversion, bool* dateNotADate = nullptr);

}  // namespace userxfer
