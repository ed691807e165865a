// The converter's console calls over the platform console.
#include "areaxfer/screen_calls.h"

#include "platform/console.h"

namespace areaxfer {

void ClearScreen() { platform::ConsoleClear(); }

void CursorOn() { platform::ConsoleShowCursor(true); }

void CursorOff() { platform::ConsoleShowCursor(false); }

int16_t GetCursorPos() {
  int row = 0;
  int column = 0;
  platform::ConsoleCursorPosition(&row, &column);
  return static_cast<int16_t>(((row & 0xFF) << 8) | (column & 0xFF));
}

}  // namespace areaxfer
