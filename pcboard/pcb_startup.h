// Start-up of the PCBoard access library, its top level: console and delay
// set-up, break and critical-error handling, the search for PCBOARD.DAT, and
// the "PCB" environment switches.
//
// On this host the PC services are emulated: the screen is the terminal (a
// shadow of its 80x25 text cells is kept in PcbState().screen), Ctrl-C and
// Ctrl-Break are the signals SIGINT and SIGQUIT, and a critical error is a
// failing or write-protected medium reported by the file layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text helpers (CopyBounded and the rest) come with the start-up for its
// callers.
#include "pcboard/pcb_text.h"

// Prepares the library and loads PCBOARD.DAT into PcbState().config.
// PCBOARD.DAT is the one in the current directory when there is one, else
// the file at pcboardDatPath (nullptr: none). Returns only on success; ends
// the program with exit code 99 when PCBOARD.DAT is missing, unreadable or
// of the wrong version.
void InitPcbEnvironment(const char* pcboardDatPath);

// Returns the DOS paths of the files the library reads once started:
// PCBOARD.DAT and the conference data files (".@@@" and ".ADD"); none
// before InitPcbEnvironment.
std::vector<std::string> PcbFilesRead();

// Sets up the video fields and calibrates Delay.
void InitVideo();
// Sets videoAdapter and colorDisplay for the console in use.
void DetectVideoAdapter();

// Sets the Ctrl-Break checking flag (1 on, 0 off).
void SetBreakState(uint8_t on);
// Returns the Ctrl-Break checking flag.
uint8_t GetBreakState();

// Makes Ctrl-C and Ctrl-Break harmless and registers RestoreBreakHandlers to
// run at program end.
void InstallBreakHandlers();
// Makes Ctrl-C and Ctrl-Break harmless again (after a child program ran).
void ReinstallBreakHandlers();
// Puts back the break handling and the terminal found at start-up; runs at
// every program end once InstallBreakHandlers has run.
void RestoreBreakHandlers();

// Sets multitaskerKind; ReleaseTimeSlice (pcb_console.h) gives time away
// through the host's scheduler.
void DetectMultitasker();

// Applies the serial-port switches /COMn:, /IRQ:, /BASE:, /PORTn and /BAUD:
// found in text to PcbState().config.
void ParsePcbSwitches(const char* text);
// Sets noMultitaskerProbe when text contains "/NMT".
void ParseNmtSwitch(const char* text);

// Finds PCBOARD.DAT (current directory, else pcboardDatPath) and sets
// pcboardDatPath and nodeDirectory of the state; ends the program with
// "Can't find pcboard.dat" and exit code 99 when there is none.
void LocatePcboardDat(const char* pcboardDatPath);
