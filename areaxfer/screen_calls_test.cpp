// Tests of the converter's console calls.
#include "areaxfer/screen_calls.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace areaxfer {

namespace {

TEST(ConsoleCallsTest, CursorPositionAndVisibility) {
  platform::ConsoleMoveCursor(10, 5);
  EXPECT_EQ(GetCursorPos(), 0x0A05);
  platform::ConsoleMoveCursor(24, 79);
  EXPECT_EQ(GetCursorPos(), 0x184F);
  ClearScreen();
  EXPECT_EQ(GetCursorPos(), 0x184F);  // clearing leaves the cursor where it was

  CursorOff();
  EXPECT_FALSE(platform::ConsoleCursorVisible());
  CursorOn();
  EXPECT_TRUE(platform::ConsoleCursorVisible());
}

}  // namespace

}  // namespace areaxfer
