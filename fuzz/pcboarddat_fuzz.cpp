// PCBOARD.DAT over arbitrary bytes: LoadPcboardDat, and the buffered file
// underneath it read line by line and byte by byte, each compared with a
// plain model of the file's bytes. The input's last byte also picks the
// buffer memory, so that buffers of 64 to 2048 bytes are all used.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pcboard/buffered_file.h"
#include "pcboard/pcb_config.h"
#include "pcboard/pcb_file.h"
#include "pcboard/pcb_startup.h"
#include "pcboard/pcb_state.h"

namespace {

using fuzzsupport::Check;

// Created once in LLVMFuzzerInitialize and kept for the whole process; every input overwrites the
// same PCBOARD.DAT on it.
fuzzsupport::ScratchDrive* drive = nullptr;
std::string datPath;

// One expected read: the text without its line end, and the value ReadBufferedLine must return
// with it.
struct Line {
  std::string text;
  int result;
};

// The lines a reader with room for size - 1 characters gets from bytes:
// nothing after an end-of-file character; a line feed at the start of a line
// belongs to the CR before it; a line ends at CR (0) or at the room or the
// end of the file (1).
std::vector<Line> ModelLines(const std::string& bytes, std::size_t size) {
  // Without an end-of-file character find gives npos, and substr then keeps all the bytes.
  const std::string data = bytes.substr(0, bytes.find('\x1A'));
  const std::size_t room = size - 1;
  std::vector<Line> lines;
  std::size_t p = 0;
  for (;;) {
    // The step after a CR below has already taken one line feed, so in "A\r\n\nB" this one takes
    // the second and B is the next line, with no empty line between.
    if (p < data.size() && data[p] == '\n') ++p;
    if (p >= data.size()) return lines;
    std::size_t cr = data.find('\r', p);
    const std::size_t text = (cr == std::string::npos ? data.size() : cr) - p;
    // A line that fills the room exactly is cut too, and its CR stays for the next read. With size
    // 10, "ABCDEFGHI\rX" gives "ABCDEFGHI" (1), an empty line (0) and "X" (1). The room must be at
    // least 1, or p would never advance; callers therefore pass a size of 2 or more.
    if (text >= room) {
      lines.push_back({data.substr(p, room), 1});
      p += room;
      continue;
    }
    if (cr == std::string::npos) {
      lines.push_back({data.substr(p), 1});
      return lines;
    }
    lines.push_back({data.substr(p, text), 0});
    p = cr + 1;
    if (p < data.size() && data[p] == '\n') ++p;
  }
}

void CheckLines(const std::string& bytes, int size) {
  const std::vector<Line> expected = ModelLines(bytes, static_cast<std::size_t>(size));
  BufferedFile file{};
  Check(OpenBufferedFile(datPath.c_str(), kModeReadDenyNone, file) == 0, "open the file");
  // The eight bytes past size keep the 0x55 pattern, so a write beyond the stated size shows up
  // after the read that made it.
  std::vector<char> dest(static_cast<std::size_t>(size) + 8, '\x55');
  for (std::size_t n = 0;; ++n) {
    const int result = ReadBufferedLine(dest.data(), size, file);
    Check(std::memchr(dest.data(), '\0', static_cast<std::size_t>(size)) != nullptr,
          "line terminated within size");
    for (std::size_t i = static_cast<std::size_t>(size); i < dest.size(); ++i) {
      Check(dest[i] == '\x55', "nothing written past size");
    }
    // The loop makes one read more than there are modelled lines; that extra read must report the
    // end and leave an empty string.
    if (n == expected.size()) {
      Check(result == -1 && dest[0] == '\0', "end of file after the last line");
      break;
    }
    // dest is compared as a C string, so a NUL inside the file's line has to end the modelled text
    // as well.
    const std::string want = expected[n].text.substr(0, expected[n].text.find('\0'));
    if (result != expected[n].result || std::string(dest.data()) != want) {
      std::fprintf(stderr,
                   "size %d (buffer memory %zu), line %zu: got %d \"%s\", modelled %d \"%s\"\n",
                   size, PcbState().fileBufferMemory, n, result, dest.data(), expected[n].result,
                   want.c_str());
      fuzzsupport::Fail("line as modelled");
    }
  }
  Check(ReadBufferedLine(dest.data(), size, file) == -1, "end of file stays");
  CloseBufferedFile(file);
}

// Reads and seeks in binary, as the record readers do, against the bytes.
void CheckBytes(const std::string& bytes, FuzzedDataProvider& ops) {
  BufferedFile file{};
  Check(OpenBufferedFile(datPath.c_str(), kModeReadDenyNone, file) == 0, "open the file");
  const int32_t length = static_cast<int32_t>(bytes.size());
  int32_t position = 0;
  // Larger than the biggest count asked for below, 4500, which in turn exceeds the largest buffer,
  // so that single reads cross block ends.
  std::vector<uint8_t> dest(5000);
  for (int step = 0; step < 24 && ops.remaining_bytes() > 0; ++step) {
    switch (ops.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: {
        const unsigned count = ops.ConsumeIntegralInRange<unsigned>(0, 4500);
        const long got = ReadBufferedBytes(dest.data(), count, file);
        // A seek may have put the position past the end of the file; nothing is left then, rather
        // than a negative count.
        const int32_t left = std::max(length - position, 0);
        if (got >= 0) {
          Check(got == std::min<long>(count, left), "bytes delivered as modelled");
        } else {
          // A short read may report either the bytes it got or a negative value. With 10 bytes
          // left, a request for 20 may give 10 or -1, but a request for 10 must give 10.
          Check(static_cast<long>(count) > left, "-1 only when the end came");
        }
        // Even a negative result must have stored the remaining bytes and moved the position over
        // them, so they are compared and counted like a normal delivery.
        const long delivered = got >= 0 ? got : left;
        // Also keeps the pointer below from being formed when position lies past the end of bytes.
        if (delivered > 0) {
          Check(std::memcmp(dest.data(), bytes.data() + position, delivered) == 0,
                "bytes as in the file");
        }
        position += static_cast<int32_t>(delivered);
        break;
      }
      case 1: {
        const int32_t target = ops.ConsumeIntegralInRange<int32_t>(0, length + 100);
        Check(SeekBufferedFile(file, target, 0) == target, "seek from the start");
        position = target;
        break;
      }
      case 2: {
        // The lower bound is the current position negated, so the target is never before the start
        // of the file; it may lie well past the end.
        const int32_t offset = ops.ConsumeIntegralInRange<int32_t>(-position, 3000);
        Check(SeekBufferedFile(file, offset, 1) == position + offset, "seek from here");
        position += offset;
        break;
      }
      case 3: {
        const int32_t offset = ops.ConsumeIntegralInRange<int32_t>(-length, 50);
        Check(SeekBufferedFile(file, offset, 2) == length + offset, "seek from the end");
        position = length + offset;
        break;
      }
    }
  }
  CloseBufferedFile(file);
}

// The decimal number PCBOARD.DAT's reader takes from a line.
int32_t ModelNumber(const std::string& line) {
  // At most nine characters count, so the value stays within 999999999 and the int32_t arithmetic
  // cannot overflow.
  std::string text = line.substr(0, 9);
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // The index moves past either sign, but only '-' sets negative: "+5" gives 5 and "-1" gives -1.
  // A line without digits gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

// Every text field ends within its size.
#define CHECK_TEXT_Text(size, name) \
  Check(std::memchr(config.name, '\0', size) != nullptr, #name " terminated");
// The kinds without a check still need a macro, because CHECK_FIELD pastes the kind onto
// CHECK_TEXT_ for every entry of PCB_CONFIG_LINES.
#define CHECK_TEXT_Int(size, name)
#define CHECK_TEXT_Int8(size, name)
#define CHECK_TEXT_Long(size, name)
#define CHECK_TEXT_Flag(size, name)
#define CHECK_TEXT_Hex(size, name)
#define CHECK_TEXT_Letter(size, name) \
  Check(config.name == 'Y' || config.name == 'A' || config.name == 'N', #name " letter");
#define CHECK_TEXT_IntArray(size, name)
#define CHECK_TEXT_Int8Array(size, name)
#define CHECK_TEXT_Ignored(size, name)
#define CHECK_FIELD(line, kind, size, name) CHECK_TEXT_##kind(size, name)

// Valid only after LoadPcboardDat has returned normally, since it reads the configuration left in
// PcbState().
void CheckConfig(const std::string& bytes) {
  const PcbConfig& config = PcbState().config;
  PCB_CONFIG_LINES(CHECK_FIELD)
  const bool version15 = std::strstr(config.Version, "15.0") != nullptr;
  Check(version15 || std::strstr(config.Version, "14.5") != nullptr, "loaded only 14.5 or 15.0");
  if (!version15) Check(config.Line199[0] == '\0' && config.Line266 == 0, "14.5 stops at 198");

  // The lines as the reader sees them, trailing blanks dropped.
  std::vector<Line> lines = ModelLines(bytes, 2048);
  // Line numbers count from 1. A line past the end of the file reads as empty, which ModelNumber
  // turns into 0.
  auto line = [&](std::size_t n) {
    std::string text = n <= lines.size() ? lines[n - 1].text : std::string();
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  // The cast keeps the low 16 bits, as the field does: 70000 becomes 4464.
  Check(config.HighestConference == static_cast<int16_t>(ModelNumber(line(108))),
        "HighestConference from line 108");
  Check(config.NodeNumber == static_cast<int16_t>(ModelNumber(line(91))),
        "NodeNumber from line 91");
  // Trailing blanks go before the cut to 31 characters, so a blank that ends up last through the
  // cut stays.
  Check(std::string(config.ConferenceDataFile) == line(31).substr(0, 31),
        "ConferenceDataFile from line 31");
  Check(config.NetworkNode == (ModelNumber(line(90)) == -1), "NetworkNode from line 90");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InterceptProgramEnd();
  drive = new fuzzsupport::ScratchDrive('P');
  drive->Empty("PCB");
  // Must not change after this, because pcboardDatPath is given a pointer into this string.
  datPath = drive->Dos("PCB\\PCBOARD.DAT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::testing::WriteHostFile(drive->Host("PCB/PCBOARD.DAT"), bytes);

  // Small buffers put block ends inside small inputs.
  static const std::size_t kMemory[] = {0, 64, 128, 200, 1000};
  // A last byte of 7 picks index 2, 128 bytes. The setting stays in force for the line and byte
  // checks further down, not just for the load.
  PcbState().fileBufferMemory = kMemory[size > 0 ? data[size - 1] % 5 : 0];
  PcbState().pcboardDatPath = datPath.c_str();
  // A negative status means that LoadPcboardDat returned; otherwise it is the exit code the
  // program ended with, and the configuration is not examined.
  const int status = fuzzsupport::RunToEnd([] { LoadPcboardDat(); });
  if (status >= 0) {
    Check(status == 99, "PCBOARD.DAT ends the program only through FatalExit");
  } else {
    CheckConfig(bytes);
  }
  // Holds for both outcomes, so a load that ends the program must give back its buffers too.
  for (int i = 0; i < kHandleCount; ++i)
    Check(PcbState().fileBuffers[i] == nullptr, "file buffer released");

  CheckLines(bytes, 2048);
  CheckLines(bytes, 10);
  // Sizes 2 to 62, depending on the input's length; at 2 each read has room for one character.
  CheckLines(bytes, 2 + static_cast<int>(size % 61));
  // The same bytes serve as the file's contents and as the choice of reads and seeks.
  FuzzedDataProvider ops(data, size);
  CheckBytes(bytes, ops);
  return 0;
}
