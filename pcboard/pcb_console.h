// Console routines of the PCBoard access library: the 80-column text screen
// with attributes, cursor, speaker, delays, and FatalExit.
//
// The screen is kept in PcbState().screen and shown on the terminal with SGR
// colours; on a non-terminal each text is written as a plain line. The level
// above the state: it uses nothing else of the library, so every level above
// may end the program through FatalExit.
#pragma once

#include <cstdint>

// Cursor shapes (BIOS start/end scan lines; 2000h hides the cursor).
constexpr int kCursorHidden = 0;
constexpr int kCursorNormal = 1;
constexpr int kCursorBlock = 2;
constexpr int kCursorHalfBlock = 3;

// Places the cursor at column, row (counted from 0).
void SetCursorPosition(int column, int row);
// Sets the cursor shape of kind 0-3 (hidden, normal, block, half block).
void SetCursorShape(int kind);
// Returns the BIOS scan lines of cursor kind 0-3 for the adapter in use.
uint16_t CursorShapeFor(int kind);
// Blanks the screen with attribute 07h.
void ClearVideoScreen();
// Writes text with attribute from cell row x 80 + column on, continuing on
// the next row past column 79; the cursor does not move.
void WriteTextAt(int column, int row, const char* text, uint8_t attribute);
// Sounds a tone of frequency Hz for duration x 10 ms.
void Beep(int frequency, uint16_t duration);
// Starts a tone; 18 Hz or less does nothing.
void SpeakerOn(int frequency);
// Stops the tone.
void SpeakerOff();

// Sets delayUnits.
void CalibrateDelay();
// Waits about units x 10 ms; returns at once for 0 or when delayUnits is 0.
void Delay(uint16_t units);
// Gives the rest of the time slice away (called inside waiting loops).
void ReleaseTimeSlice();

// Shows message and "Exiting to DOS!" on a cleared screen, pauses about
// three seconds and ends the program with exit code 99.
[[noreturn]] void FatalExit(const char* message);
