// Test helpers for in-process tests of the PCBoard layer: the program's end
// caught as an exception, and the shadow screen read back as text.
#pragma once

#include <string>

#include "pcboard/pcb_state.h"

namespace pcbfixture {

// What ThrowOnExit throws in place of ending the program.
struct ExitCalled {
  int status;
};

// An exit interceptor (platform::SetExitInterceptorForTesting): throws
// ExitCalled with the status.
[[noreturn]] inline void ThrowOnExit(int status) { throw ExitCalled{status}; }

// Returns the text on a row of the shadow screen, trailing blanks removed.
inline std::string ScreenRow(int row) {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) {
    text += static_cast<char>(PcbState().screen[row * kScreenColumns + column] & 0xFF);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace pcbfixture
