/*
 * Writes USERS.INF: WriteInfHeader sizes the conference area and writes the headers, then
 * WriteInfUser adds one record per user through a block buffer, and FlushInfFile empties that
 * buffer before the file is closed. All records have the same size, fixed by the header, because
 * readers find them by position. A zero records.handle is the shared stop sign: it is set on any
 * failure, and later users are then skipped without an error.
 */
#include "userxfer/users_inf.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/block_writer.h"
#include "platform/dos_file.h"
#include "settings/text_tools.h"
#include "userxfer/report.h"

namespace userxfer {

using texttools::FieldText;
using texttools::PutField;
constexpr texttools::FieldLetters kUpperCase = texttools::FieldLetters::kUpperCase;

namespace {

const char kHeaderWarning[] = "\n *** Warning,  Unable to write INF file header ***\n";
bool WriteAll(int file, const void* bytes, std::size_t count) {
  // A short write counts as a failure too, since the result must equal the full count.
  return platform::FileWrite(file, bytes, count) == static_cast<long>(count);
}

InfAppHeader AppHeader(const char* name, uint16_t dataSize, int32_t offset) {
  InfAppHeader app;
  std::memset(&app, 0, sizeof app);
  texttools::CopyBounded(app.appName, name, sizeof app.appName);
  app.appVersion = 10;
  app.appDataSize = dataSize;
  app.appConfSize = 0;
  app.appOffset = offset;
  return app;
}

}  // namespace

long InfExtendedConferences(long highestConference) {
  // Conferences 0 to 39 are static, so 40 gives 1 extended conference and 120 gives 81.
  return highestConference >= 40 ? highestConference - 39 : 0;
}

long InfConfAreaSize(long highestConference) {
  if (highestConference < 40) return 10;
  // The division rounds down. For 120 this is 5 * (80 / 8 + 3) + 4 * 81 = 65 + 324 = 389 bytes.
  return 5 * ((highestConference - 40) / 8 + 3) + 4 * (highestConference - 39);
}

bool FlushInfFile(InfFile& inf) {
  if (platform::FlushWholeRecords(inf.records, InfRecordSize(inf.confArea.size()))) return true;
  inf.records.handle = 0;  // no record may follow a gap
  return false;
}

int WriteInfHeader(InfFile& inf, Report& report, int file, long highestConference) {
  // The handle is cleared first, so a failure further down leaves inf taking no records.
  inf.records.handle = 0;
  inf.records.used = 0;
  long extended = InfExtendedConferences(highestConference);
  long areaSize = InfConfAreaSize(highestConference);
  try {
    inf.confArea.assign(static_cast<std::size_t>(areaSize), 0);
  } catch (const std::bad_alloc&) {
    ShowAndReport(report,
                  "\nWarning, Unable to create sufficient dynamic conference space in INF file.\n");
    ShowAndReport(report,
                  "Run PCBSM to reallocate conference information in the USER INFO file.\n");
    // Falls back to the size used without extended conferences. Both values must change together,
    // as the header and record offsets are computed from them below.
    extended = 0;
    areaSize = 10;
    inf.confArea.assign(10, 0);
  }

  InfFileHeader header;
  header.version = 145;
  header.extendedConferences = static_cast<uint16_t>(extended);
  header.staticSize = sizeof(InfUserStatic);
  header.confAreaSize = static_cast<int32_t>(areaSize);
  header.appCount = 3;
  header.recordSize = static_cast<int32_t>(InfRecordSize(static_cast<std::size_t>(areaSize)));

  // Application data starts behind the fixed part and the conference area. With a 10-byte area
  // that is 33 + 10 = 43, which puts PCBALIAS at 43, PCBADDRESS at 68 and PCBVERIFY at 228.
  int32_t appsAt = static_cast<int32_t>(sizeof(InfUserStatic) + areaSize);
  const InfAppHeader apps[3] = {
      AppHeader("PCBALIAS", 25, appsAt + offsetof(InfUserApps, alias)),
      AppHeader("PCBADDRESS", 160, appsAt + offsetof(InfUserApps, street1)),
      AppHeader("PCBVERIFY", 25, appsAt + offsetof(InfUserApps, verify)),
  };
  bool written = WriteAll(file, &header, sizeof header);
  for (int i = 0; written && i < 3; ++i) written = WriteAll(file, &apps[i], sizeof apps[i]);
  if (!written) {
    platform::FileTruncate(file, 0);  // no piece of a header stays
    ShowAndReport(report, kHeaderWarning);
    return -1;
  }
  // Records are accepted only now that all headers are in the file; written starts at their 118
  // bytes.
  inf.records.handle = file;
  inf.records.written = kInfHeadersSize;
  return 0;
}

bool WriteInfUser(InfFile& inf, const VBBSUserRecord& record, const PcbUserRecord& pcbRecord) {
  if (inf.records.handle == 0) return true;

  InfUserStatic fixed;
  std::memcpy(fixed.name, pcbRecord.name, sizeof fixed.name);
  fixed.messagesRead = record.messagesRead;
  // Added as unsigned numbers because a signed sum that overflows is undefined; this one wraps.
  fixed.messagesLeft = static_cast<int32_t>(static_cast<uint32_t>(record.messagesLeft1) +
                                            static_cast<uint32_t>(record.messagesLeft2));
  InfUserApps apps;
  // Fields not set below, such as street2 and country, stay blank, as do the last 10 bytes of
  // street1.
  std::memset(&apps, ' ', sizeof apps);
  PutField(apps.alias, sizeof apps.alias, FieldText(record.alias, sizeof record.alias), ' ',
           kUpperCase);
  PutField(apps.street1, 40, FieldText(record.street, sizeof record.street));
  PutField(apps.city, sizeof apps.city, FieldText(record.city, sizeof record.city));
  PutField(apps.state, 3, FieldText(record.state, sizeof record.state));
  PutField(apps.zipCode, sizeof apps.zipCode, FieldText(record.zipCode, sizeof record.zipCode));
  char verify[64];
  // The precisions pad with zeros, so 6, 15, 1995 gives "06-15-1995". The text has at least 10
  // characters, so the 10 bytes copied never include the terminator.
  std::snprintf(verify, sizeof verify, "%2.2i-%2.2i-%4.4i", record.userDate[0], record.userDate[1],
                record.userDate[2]);
  std::memcpy(apps.verify, verify, 10);

  const std::size_t size = InfRecordSize(inf.confArea.size());
  // Records already waiting are written out before one that does not fit, which keeps users in
  // order.
  if (!platform::BlockFits(inf.records, size) && !FlushInfFile(inf)) return false;
  if (size <= sizeof inf.records.data) {
    // The three parts must go in this order, since the offsets in the application headers count on
    // it.
    platform::AppendToBlock(inf.records, &fixed, sizeof fixed);
    platform::AppendToBlock(inf.records, inf.confArea.data(), inf.confArea.size());
    platform::AppendToBlock(inf.records, &apps, sizeof apps);
    return true;
  }
  // A record larger than a block is written by itself.
  std::vector<char> whole(size);
  std::memcpy(whole.data(), &fixed, sizeof fixed);
  std::memcpy(whole.data() + sizeof fixed, inf.confArea.data(), inf.confArea.size());
  std::memcpy(whole.data() + sizeof fixed + inf.confArea.size(), &apps, sizeof apps);
  if (platform::WriteWholeRecord(inf.records, whole.data(), whole.size())) return true;
  inf.records.handle = 0;
  return false;
}

}  // namespace userxfer
