// Test helpers: PCBOARD.DAT texts and conference files built from literals,
// and a small PCBoard installation in a folder mapped to drive C:.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/test_support.h"

namespace pcbfixture {

constexpr int kLines145 = 198;
constexpr int kLines150 = 266;

// Returns a PCBOARD.DAT text of lineCount lines: line 1 is version, the
// lines named in lines hold their text, all others are empty. Every line
// ends with CR LF.
inline std::string DatText(const std::string& version, const std::map<int, std::string>& lines,
                           int lineCount = kLines150) {
  std::string text;
  for (int n = 1; n <= lineCount; ++n) {
    auto it = lines.find(n);
    text += n == 1 ? version : it != lines.end() ? it->second : std::string();
    text += "\r\n";
  }
  return text;
}

// Returns a 548-byte main conference record: bytes 0-481 are fill, then the
// directory list path and the download path list path, each NUL-padded to 33.
inline std::string MainRecord(const std::string& dirList, const std::string& dlPathList,
                              char fill) {
  std::string record(482, fill);
  std::string field = dirList.substr(0, 32);
  record += field + std::string(33 - field.size(), '\0');
  field = dlPathList.substr(0, 32);
  record += field + std::string(33 - field.size(), '\0');
  return record;
}

// Returns a conference data file: the 2-byte record length, then each
// record padded with '#' to recordLength (when longer than the record).
inline std::string ConferenceData(const std::vector<std::string>& records,
                                  uint16_t recordLength = 548) {
  std::string data;
  data += static_cast<char>(recordLength & 0xFF);
  data += static_cast<char>(recordLength >> 8);
  for (const std::string& record : records) {
    data += record;
    if (record.size() < recordLength) data += std::string(recordLength - record.size(), '#');
  }
  return data;
}

// Returns an additional conference file: one 256-byte record per conference,
// each filled with its byte.
inline std::string AdditionalData(const std::string& fills) {
  std::string data;
  for (char fill : fills) data += std::string(256, fill);
  return data;
}

// A PCBoard installation under a host folder that tests map to drive C::
// C:\PCB\PCBOARD.DAT, whose conference data file is C:\PCB\CNAMES.
struct Installation {
  std::string version = "15.0";
  int highestConference = 0;
  std::map<int, std::string> extraLines;  // further PCBOARD.DAT lines
  std::string conferenceData;             // CNAMES.@@@ ("" = not written)
  std::string additionalData;             // CNAMES.ADD ("" = not written)

  // Writes the files under hostRoot.
  void Write(const std::string& hostRoot) const {
    std::map<int, std::string> lines = extraLines;
    lines.emplace(31, "C:\\PCB\\CNAMES");
    lines.emplace(108, std::to_string(highestConference));
    platform::testing::WriteHostFile(hostRoot + "/PCB/PCBOARD.DAT", DatText(version, lines));
    if (!conferenceData.empty())
      platform::testing::WriteHostFile(hostRoot + "/PCB/CNAMES.@@@", conferenceData);
    if (!additionalData.empty())
      platform::testing::WriteHostFile(hostRoot + "/PCB/CNAMES.ADD", additionalData);
  }
};

}  // namespace pcbfixture
