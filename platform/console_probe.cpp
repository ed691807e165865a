// A small program for the console tests: runs console calls named by its
// arguments, so the tests can watch them through a pipe or a terminal.
//   write:TEXT   writes TEXT (with \xNN escapes) through ConsoleWrite
//   error:TEXT   writes TEXT (escapes too) to the error output through ErrorWrite
//   clear, hide, show, move:R,C, pos (prints "R,C"), key (waits for a key,
//   prints its code), poll (prints 1 or 0), line (reads a line, prints it),
//   exit:N (ends through ExitProgram), map:DOSPATH (maps a DOS path, prints
//   the result code), signal:N (raises signal N)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/system.h"

namespace {

std::string Unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '\\' && p[1] == 'x' && p[2] != '\0' && p[3] != '\0') {
      char hex[3] = {p[2], p[3], '\0'};
      out.push_back(static_cast<char>(strtol(hex, nullptr, 16)));
      p += 3;
    } else if (p[0] == '\\' && p[1] == 'n') {
      out.push_back('\n');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strncmp(arg, "write:", 6) == 0) {
      std::string text = Unescape(arg + 6);
      platform::ConsoleWrite(text.data(), text.size());
    } else if (strncmp(arg, "error:", 6) == 0) {
      platform::ErrorWrite(Unescape(arg + 6).c_str());
    } else if (strcmp(arg, "clear") == 0) {
      platform::ConsoleClear();
    } else if (strcmp(arg, "hide") == 0) {
      platform::ConsoleShowCursor(false);
    } else if (strcmp(arg, "show") == 0) {
      platform::ConsoleShowCursor(true);
    } else if (strncmp(arg, "move:", 5) == 0) {
      int row = 0, column = 0;
      sscanf(arg + 5, "%d,%d", &row, &column);
      platform::ConsoleMoveCursor(row, column);
    } else if (strcmp(arg, "pos") == 0) {
      int row, column;
      platform::ConsoleCursorPosition(&row, &column);
      platform::ConsolePrintf("[%d,%d]", row, column);
    } else if (strcmp(arg, "key") == 0) {
      platform::ConsolePrintf("[key %d]", platform::ReadKey());
    } else if (strcmp(arg, "poll") == 0) {
      platform::ConsolePrintf("[poll %d]", platform::KeyWaiting() ? 1 : 0);
    } else if (strcmp(arg, "line") == 0) {
      char line[16];
      bool got = platform::ReadInputLine(line, sizeof(line));
      platform::ConsolePrintf("[line %d '%s']", got ? 1 : 0, line);
    } else if (strncmp(arg, "map:", 4) == 0) {
      std::string host;
      platform::ConsolePrintf("[map %d]", platform::MapDosPath(arg + 4, &host));
    } else if (strncmp(arg, "signal:", 7) == 0) {
      raise(atoi(arg + 7));
    } else if (strncmp(arg, "exit:", 5) == 0) {
      platform::ExitProgram(atoi(arg + 5));
    }
  }
  return 0;
}
