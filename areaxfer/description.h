// The description of one listed file: the FILE_ID.DIZ inside its archive,
// or the VBBS record's short description and long description.
#pragma once

#include <cstddef>

#include "areaxfer/run_counts.h"
#include "vbbsdata/vbbs_records.h"

// Builds a listed file's description into descriptionText (2048 bytes): the
// FILE_ID.DIZ text when useDiz and the archive gives one (read through
// loadBuffer, 2048 bytes), else the short description, a blank and the long
// description. Returns true when the text keeps its own lines (every line
// 44 characters or shorter, from an archive), false for running text.
// *source (when given) tells where the text came from, *textLength (when
// given) the text's length.
bool BuildDescription(const VBBSFileRecord& record, const char* dbName, const char* filePathField,
                      bool useDiz, char* loadBuffer, char* descriptionText,
                      DescriptionSource* source = nullptr, std::size_t* textLength = nullptr);
