// The synthetic file database of the conversion benchmarks: file entries
// with short descriptions, a third of them with a long description of about
// 400 characters written as callers write them.
#pragma once

#include <string>
#include <vector>

#include "testing/vbbs_fixture.h"

namespace bench {

// Returns the entries of a database of records files.
inline std::vector<vbbsfixture::FileEntry> SyntheticEntries(int records) {
  const std::string longText =
      "This archive holds a program that does many useful things; it was uploaded "
      "by a caller who also wrote a long-winded description of it, which runs on "
      "and on over several lines of the listing, with words of all lengths, "
      "hyphenated-words and semicolons; just like the real ones. Version 2.31 "
      "fixes the bugs of 2.30 and adds support for 16550 UARTs, long file names "
      "and the new ANSI editor.";
  std::vector<vbbsfixture::FileEntry> entries;
  entries.reserve(static_cast<std::size_t>(records));
  for (int i = 0; i < records; ++i) {
    vbbsfixture::FileEntry entry;
    entry.fileName = "FILE" + std::to_string(i) + ".ZIP";
    entry.description = "a short description of file number " + std::to_string(i);
    entry.fileSize = 1000 + i * 37;
    entry.uploadDate = vbbsfixture::UploadDate("MAR", 1 + i % 28, 94);
    if (i % 3 == 0) entry.longDescription = longText;
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace bench
