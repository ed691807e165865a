// Builds the sample board's binary files from the readable recipe
// examples/board.txt:
//   make_sample <recipe> <board folder>
// The board folder holds drive C: as C/. Archives named in the recipe are
// taken from the real board data in testdata/realdata/archives when they
// are not in their area's folder yet.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/pcb_fixture.h"
#include "testing/vbbs_fixture.h"

namespace {

using platform::testing::HostPathExists;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;

// One bracketed block of the recipe: its header words and its key lines in
// order (a key may repeat).
struct Block {
  // The first word of the header, by which main chooses the branch that handles the block; the
  // rest, trimmed, becomes the argument.
  std::string kind;
  std::string argument;
  std::vector<std::pair<std::string, std::string>> lines;

  // Returns the value of the first line with this key. Later lines with the same key are reached
  // only by code that walks lines itself. The fallback stands in for an absent key, not for one
  // with an empty value.
  std::string Get(const std::string& key, const std::string& fallback = "") const {
    for (const auto& [name, value] : lines) {
      if (name == key) return value;
    }
    return fallback;
  }
  // An absent key, an empty value and text that doesn't start with a number all give 0.
  long Number(const std::string& key) const { return strtol(Get(key, "0").c_str(), nullptr, 10); }
};

// Cutting '\r' as well lets a recipe with CR LF line ends parse like one with LF, since getline
// removes only the '\n'.
std::string Trim(const std::string& text) {
  std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// A line that is neither blank, comment, header nor key = value ends the whole program with status
// 1, so callers never see a partial recipe.
std::vector<Block> ParseRecipe(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // The length leaves out both brackets: in "[file GAMES A.ZIP]" the ']' is at 17, so 16
      // characters are taken from position 1.
      std::string header = line.substr(1, line.find(']') - 1);
      std::size_t space = header.find(' ');
      Block block;
      block.kind = header.substr(0, space);
      block.argument = space == std::string::npos ? "" : Trim(header.substr(space + 1));
      blocks.push_back(block);
      continue;
    }
    std::size_t equals = line.find('=');
    // A key line ahead of the first header is refused too, because blocks.back() below needs a
    // block to add to.
    if (equals == std::string::npos || blocks.empty()) {
      fprintf(stderr, "recipe line %d: expected key = value\n", number);
      exit(1);
    }
    // The split is at the first '=', so a value may itself contain '='.
    blocks.back().lines.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
  }
  return blocks;
}

// Returns the host path below the board folder of a DOS path on drive C:.
std::string HostOf(const std::string& board, const std::string& dosPath) {
  // Without a colon, find returns npos and npos + 1 wraps to 0, which keeps the whole path. The
  // drive letter is dropped: "C:\VBBS\SYSPATHS.CFG" ends up as <board>/C/VBBS/SYSPATHS.CFG.
  std::string path = dosPath.substr(dosPath.find(':') + 1);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || path[0] != '/') path = "/" + path;
  return board + "/C" + path;
}

// Splits "a | b | c" into its trimmed pieces.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = text.find('|', start);
    // For the last piece bar is npos, and substr cuts the oversized length at the end of the text.
    // Empty pieces are kept, so "a||b" gives three and empty text gives one.
    pieces.push_back(Trim(text.substr(start, bar - start)));
    if (bar == std::string::npos) return pieces;
    start = bar + 1;
  }
}

// Cuts or fills text to exactly width characters. Cutting first keeps the subtraction from going
// below zero.
std::string Padded(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  return field + std::string(width - field.size(), ' ');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_sample <recipe> <board folder>\n");
    return 1;
  }
  const std::string board = argv[2];
  const std::string realArchives = std::string(SYSMIG_SOURCE_DIR) + "/testdata/realdata/archives/";
  std::vector<Block> blocks = ParseRecipe(ReadHostFile(argv[1]));

  std::string mainDir = "C:\\VBBS";
  // Filled by the database blocks and read by the file blocks, so a database has to precede its
  // files in the recipe.
  std::map<std::string, std::string> areaPaths;  // database name -> download path
  std::map<std::string, std::vector<vbbsfixture::FileEntry>> files;
  // The maps iterate by name, while this keeps the recipe's order. Only databases listed here get
  // their .DAT and .BIN files written.
  std::vector<std::string> databaseOrder;
  std::vector<VBBSDbConfig> databases;
  std::vector<VBBSDbGroup> groups;
  std::vector<VBBSUserRecord> users;
  std::string databaseDir, dataDir;
  std::map<int, std::string> datLines;
  std::vector<std::pair<int, Block>> conferences;

  for (const Block& block : blocks) {
    if (block.kind == "syspaths") {
      dataDir = block.Get("data");
      databaseDir = block.Get("databases");
      WriteHostFile(HostOf(board, mainDir + "\\SYSPATHS.CFG"),
                    vbbsfixture::Bytes(vbbsfixture::MakePaths(dataDir, databaseDir)));
    } else if (block.kind == "group") {
      groups.push_back(vbbsfixture::MakeDbGroup(block.Get("type")[0], block.argument[0]));
    } else if (block.kind == "database") {
      databases.push_back(
          vbbsfixture::MakeDbConfig({.name = block.argument,
                                     .filePath = block.Get("path"),
                                     .description = block.Get("description"),
                                     .group = block.Get("group", "A")[0],
                                     .cdRom = static_cast<int16_t>(block.Number("cdrom"))}));
      areaPaths[block.argument] = block.Get("path");
      databaseOrder.push_back(block.argument);
    } else if (block.kind == "file") {
      // The argument holds two words, the database and the file name, such as "GAMES A.ZIP".
      std::istringstream words(block.argument);
      std::string database, name;
      words >> database >> name;
      std::string date = block.Get("date");
      std::istringstream dateWords(date);
      std::string month;
      int day = 0, year = 0;
      // Reads dates of the form "MAR 5 94"; without a date the month stays empty and the numbers
      // 0.
      dateWords >> month >> day >> year;
      vbbsfixture::FileEntry entry;
      entry.fileName = name;
      entry.description = block.Get("description");
      entry.uploadDate = vbbsfixture::UploadDate(month, day, year);
      entry.status = static_cast<int16_t>(block.Number("status"));
      entry.longDescription = block.Get("long");
      // Archives of areas on drive C: are copied into the board.
      const std::string& area = areaPaths[database];
      std::string archive;
      // A prefix test: rfind from position 0 can match only at the start. Files on other drives
      // leave archive empty.
      if (area.rfind("C:", 0) == 0) {
        // Area and name are joined as they are, so the area's path has to end in a backslash.
        std::string host = HostOf(board, area + name);
        if (!HostPathExists(host) && HostPathExists(realArchives + name)) {
          WriteHostFile(host, ReadHostFile(realArchives + name));
        }
        archive = ReadHostFile(host);
      }
      // A size given in the recipe wins over the archive's real size. An area on another drive has
      // no archive read, so without a size key its files get 0.
      entry.fileSize = block.Get("size").empty() ? static_cast<int32_t>(archive.size())
                                                 : static_cast<int32_t>(block.Number("size"));
      files[database].push_back(entry);
    } else if (block.kind == "user") {
      vbbsfixture::UserFields fields;
      fields.alias = block.argument;
      fields.realName = block.Get("realName");
      fields.street = block.Get("street");
      fields.city = block.Get("city");
      fields.state = block.Get("state");
      fields.zipCode = block.Get("zipCode");
      fields.voicePhone = block.Get("voicePhone");
      fields.dataPhone = block.Get("dataPhone");
      fields.password = block.Get("password");
      fields.screenLines = static_cast<uint8_t>(block.Number("screenLines"));
      fields.securityLevel = static_cast<int16_t>(block.Number("securityLevel"));
      fields.lastCallDate = block.Get("lastCallDate");
      fields.callCount = static_cast<uint16_t>(block.Number("callCount"));
      fields.uploadCount = static_cast<uint16_t>(block.Number("uploadCount"));
      fields.uploadKBytes = static_cast<int32_t>(block.Number("uploadKBytes"));
      fields.downloadCount = static_cast<uint16_t>(block.Number("downloadCount"));
      fields.downloadKBytes = static_cast<int32_t>(block.Number("downloadKBytes"));
      fields.messagesLeft1 = static_cast<int32_t>(block.Number("messagesLeft1"));
      fields.messagesLeft2 = static_cast<int32_t>(block.Number("messagesLeft2"));
      fields.messagesRead = static_cast<int32_t>(block.Number("messagesRead"));
      for (const auto& [key, value] : block.lines) {
        // The number follows the five letters of "extra": "extra3 = 12/31/95" adds the pair 3 and
        // "12/31/95".
        if (key.rfind("extra", 0) == 0) fields.extras.emplace_back(atoi(key.c_str() + 5), value);
      }
      users.push_back(vbbsfixture::MakeUser(fields));
    } else if (block.kind == "pcboard.dat") {
      // The keys are line numbers, and a repeated number replaces the earlier text.
      for (const auto& [key, value] : block.lines) datLines[atoi(key.c_str())] = value;
    } else if (block.kind == "conference") {
      conferences.emplace_back(atoi(block.argument.c_str()), block);
    } else if (block.kind == "dirlist") {
      std::string records;
      for (const auto& [key, value] : block.lines) {
        std::vector<std::string> piece = Pieces(value);
        // Each value needs four pieces. They make a record of 30 + 30 + 35 + 1 = 96 bytes, the
        // last being the sort number as a raw byte, not as digits.
        records += Padded(piece[0], 30) + Padded(piece[1], 30) + Padded(piece[2], 35);
        records += static_cast<char>(atoi(piece[3].c_str()));
      }
      WriteHostFile(HostOf(board, block.argument), records);
    } else if (block.kind == "dlpath") {
      std::string text;
      for (const auto& [key, value] : block.lines) text += value + "\r\n";
      WriteHostFile(HostOf(board, block.argument), text);
    } else {
      // Files written for earlier blocks stay on disk; those gathered for after the loop are not
      // written.
      fprintf(stderr, "unknown block [%s]\n", block.kind.c_str());
      return 1;
    }
  }

  WriteHostFile(HostOf(board, mainDir + "\\DATABASE.CFG"), vbbsfixture::Bytes(databases));
  WriteHostFile(HostOf(board, mainDir + "\\DBGROUP.CFG"), vbbsfixture::Bytes(groups));
  for (const std::string& database : databaseOrder) {
    // The .DAT records and the .BIN long descriptions they point into.
    std::string dat, bin;
    // The entry is a copy, so setting its offsets leaves the gathered list as it was. A database
    // without files gets an empty .DAT and .BIN.
    for (vbbsfixture::FileEntry entry : files[database]) {
      if (!entry.longDescription.empty()) {
        // The offset must be taken before the text is appended. The length counts the closing NUL:
        // a first text of 5 characters gets offset 0 and length 6, and the next one starts at 6.
        entry.binOffset = static_cast<int32_t>(bin.size());
        entry.binLength = static_cast<int32_t>(entry.longDescription.size() + 1);
        bin += entry.longDescription + '\0';
      }
      dat += vbbsfixture::Bytes(vbbsfixture::MakeFileRecord(entry));
    }
    WriteHostFile(HostOf(board, databaseDir + "\\" + database + ".DAT"), dat);
    WriteHostFile(HostOf(board, databaseDir + "\\" + database + ".BIN"), bin);
  }
  WriteHostFile(HostOf(board, dataDir + "\\USERFILE.DAT"), vbbsfixture::Bytes(users));

  const std::string version = datLines[1];
  datLines.erase(1);
  WriteHostFile(HostOf(board, "C:\\PCB\\PCBOARD.DAT"), pcbfixture::DatText(version, datLines));
  std::vector<std::string> mainRecords;
  std::string additionalFills;
  for (const auto& [number, block] : conferences) {
    std::string record =
        pcbfixture::MainRecord(block.Get("dirList"), block.Get("dlPathList"), '\0');
    // The name overwrites the same number of bytes at the start of the record, so the record's
    // length doesn't change; longer names are cut to 13 characters.
    std::string name = block.Get("name").substr(0, 13);
    record.replace(0, name.size(), name);
    mainRecords.push_back(record);
    // One fill byte per conference keeps the additional data in step with the main records.
    additionalFills += '\0';
  }
  std::string conferenceFile = datLines[31];
  WriteHostFile(HostOf(board, conferenceFile + ".@@@"), pcbfixture::ConferenceData(mainRecords));
  WriteHostFile(HostOf(board, conferenceFile + ".ADD"),
                pcbfixture::AdditionalData(additionalFills));
  printf("sample board written to %s\n", board.c_str());
  return 0;
}
