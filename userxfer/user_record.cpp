#include "userxfer/user_record.h"

#include <cstring>
#include <string>

#include "settings/text_tools.h"
#include "userxfer/field_text.h"

namespace userxfer {

using texttools::FieldText;
using texttools::IsFieldBlank;
using texttools::PutField;
constexpr texttools::FieldLetters kUpperCase = texttools::FieldLetters::kUpperCase;

// Layout written by LongToBasicDouble (8 bytes, little-endian):
//   byte 7      exponent e, 0x80 + number of significant bits
//   byte 6      bit 7 sign (always 0 here), bits 6-0 mantissa bits 54-48
//   bytes 5-0   mantissa bits 47-0
// value = (0.5 + M / 2^56) * 2^(e - 128), the 0.5 the implied leading 1.
void LongToBasicDouble(int64_t value, uint8_t destination[8]) {
  uint64_t v = value > 0 ? static_cast<uint64_t>(value) : 0;
  int bits = v == 0 ? 0 : 64 - std::countl_zero(v);
  // Normalise so the leading 1 stands in bit 55; values of more than 56 bits
  // lose their lowest bits (never reached by 32-bit counters times 1024).
  uint64_t mantissa = bits <= 56 ? v << (56 - bits) : v >> (bits - 56);
  for (int i = 0; i < 7; ++i) destination[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  destination[6] &= 0x7F;  // drop the implied leading 1: sign bit 0
  destination[7] = static_cast<uint8_t>(0x80 + bits);
}

char* JoinCityState(char city[32], const char state[3]) {
  std::string_view stateText = FieldText(state, 3).substr(0, 2);
  // Only the city's text counts: a NUL ends it, as do the 21 bytes scanned.
  std::size_t scanned = FieldText(city, 32).size();
  if (scanned > 21) scanned = 21;
  int last = -1;
  for (std::size_t i = 0; i < scanned; ++i) {
    if (!IsFieldBlank(city[i])) last = static_cast<int>(i);
    if (city[i] == ',') {
      // The state goes right behind the comma; a shorter state leaves NULs.
      for (std::size_t k = 0; k < 2; ++k)
        city[i + 1 + k] = k < stateText.size() ? stateText[k] : '\0';
      for (std::size_t k = i + 3; k <= 22; ++k) city[k] = ' ';
      return city;
    }
  }
  if (last < 0) {
    // No city text: the field shows the state alone.
    PutField(city, 24, stateText);
    return city;
  }
  std::size_t p = static_cast<std::size_t>(last) + 1;
  city[p] = ',';
  city[p + 1] = ' ';
  city[p + 2] = stateText.size() < 2 ? ' ' : stateText[0];
  city[p + 3] = stateText.empty() ? ' ' : stateText.back();
  if (last < 20) {
    for (std::size_t k = p + 4; k <= 23; ++k) city[k] = ' ';
  }
  return city;
}

PcbUserRecord ConvertVBBSUser(int userNumber, VBBSUserRecord record,
                              const UserConversion& conversion, bool* dateNotADate) {
  PcbUserRecord pcb;
  std::memset(&pcb, 0, sizeof pcb);

  PutField(pcb.name, sizeof pcb.name, FieldText(record.realName, sizeof record.realName), ' ',
           kUpperCase);

  JoinCityState(record.city, record.state);
  PutField(pcb.city, sizeof pcb.city, FieldText(record.city, sizeof record.city), ' ', kUpperCase);

  std::memset(pcb.password, ' ', sizeof pcb.password);
  PutField(pcb.password, 8, FieldText(record.password, sizeof record.password), ' ', kUpperCase);

  std::memset(pcb.businessPhone, ' ', sizeof pcb.businessPhone);
  std::memset(pcb.homePhone, ' ', sizeof pcb.homePhone);
  PutField(pcb.businessPhone, 12, FieldText(record.dataPhone, sizeof record.dataPhone));
  PutField(pcb.homePhone, 12, FieldText(record.voicePhone, sizeof record.voicePhone));

  PutField(pcb.lastDateOn, sizeof pcb.lastDateOn, FieldText(record.lastCallDate, 6));
  std::memcpy(pcb.lastTimeOn, "00:00", 5);
  pcb.expertMode = 'N';
  pcb.protocol = ' ';
  std::memcpy(pcb.lastDirScanDate, "940101", 6);

  int level = record.securityLevel;
  if (level < 0) level = 0;
  if (level > 255) level = 255;
  pcb.securityLevel = static_cast<uint8_t>(level);

  pcb.timesOn = record.callCount;
  pcb.pageLength = record.screenLines;
  pcb.uploads = record.uploadCount;
  pcb.downloads = record.downloadCount;

  LongToBasicDouble(0, pcb.dailyDownloadBytes);
  std::memset(pcb.userComment, ' ', sizeof pcb.userComment);
  PutField(pcb.sysopComment, sizeof pcb.sysopComment, "Converted from VBBS");

  const char* extra =
      conversion.extraNumber != 0 ? VBBSUserExtra(record, conversion.extraNumber) : nullptr;
  if (extra != nullptr) {
    std::size_t available =
        sizeof record - static_cast<std::size_t>(extra - reinterpret_cast<const char*>(&record));
    const ExpirationDate date = ConvertExpirationDate(conversion.layout, extra, available);
    std::memcpy(pcb.expirationDate, date.yymmdd.data(), 6);
    if (dateNotADate != nullptr) *dateNotADate = date.notADate;
  } else {
    if (dateNotADate != nullptr) *dateNotADate = false;
    std::memcpy(pcb.expirationDate, "000000", 6);
  }
  pcb.expiredSecurityLevel = static_cast<uint8_t>(conversion.expiredSecurityLevel & 0xFF);

  LongToBasicDouble(static_cast<int64_t>(record.downloadKBytes) * 1024, pcb.totalDownloadBytes);
  LongToBasicDouble(static_cast<int64_t>(record.uploadKBytes) * 1024, pcb.totalUploadBytes);

  pcb.deleteFlag = 'N';
  pcb.infRecordNumber = userNumber;
  return pcb;
}

}  // namespace userxfer
