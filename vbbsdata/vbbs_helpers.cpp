// File name comparison and the whole-second wait, over the platform layer
// and the text toolkit.
#include "vbbsdata/vbbs_helpers.h"

#include "platform/console.h"
#include "platform/system.h"
#include "settings/text_tools.h"

namespace {

// Writes a NUL over the first space within the first 260 characters.
void CutAtSpace(char* text) {
  for (int i = 0; i < 260 && text[i] != '\0'; ++i) {
    if (text[i] == ' ') {
      text[i] = '\0';
      return;
    }
  }
}

}  // namespace

int16_t CompareFilePaths(char* a, char* b) {
  CutAtSpace(a);
  CutAtSpace(b);
  return texttools::EqualNoCase(a, b) ? 0 : 1;
}

void WaitSeconds(int16_t seconds) {
  platform::ConsoleFlush();
  int64_t start = platform::NowSeconds();
  while (platform::NowSeconds() - start < seconds) platform::ReleaseTimeSlice();
}
