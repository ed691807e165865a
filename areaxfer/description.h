// The description of one listed file: the FILE_ID.DIZ inside its archive,
// or the VBBS record's short description and long description.
#pragma once

#include <cstddef>
#include <span>

#include "areaxfer/archive_description.h"
#include "areaxfer/run_counts.h"
#include "areaxfer/run_state.h"
#include "vbbsdata/vbbs_records.h"

namespace areaxfer {

// The buffer a listed file's description is built in.
using DescriptionText = std::span<char, kDescriptionBufferSize>;

// Builds a listed file's description into descriptionText: the FILE_ID.DIZ
// text when useDiz and the archive gives one (read through loadBuffer), else the short description,
// a blank and the long description. Returns true when the text keeps its own lines (every line 44
// characters or shorter, from an archive), false for running text. *source (when given) tells where
// the text came from, *textLength (when given) the text's length.
bool BuildDescription(const VBBSFileRecord& record, const char* dbName, const char* filePathField,
                      bool useDiz, DizBuffer loadBuffer, DescriptionText descriptionText,
                      DescriptionSource* source = nullptr, std::size_t* textLength = nullptr);

}  // namespace areaxfer
