// The PCBOARD.DAT reader: LoadPcboardDat reads the file once into
// PcbState().config (the record is in pcb_config_record.h), which the levels
// above consult; the file layer gets its part as PcbState().fileSettings.
#pragma once

#include <cstdint>

#include "pcboard/pcb_config_record.h"

// Reads the file named by PcbState().pcboardDatPath into PcbState().config,
// keeping PcbState().fileSettings in step line by line (a failure while
// reading is logged into the caller log named so far). Returns only on
// success; ends the program through FatalExit (exit code 99) when the file
// cannot be opened or its first line names neither 14.5 nor 15.0.
void LoadPcboardDat();

// Reads the next line of PCBOARD.DAT without its trailing spaces, at most
// size - 1 characters, into dest. Returns 0, or -1 (dest empty) at end of
// file or when the read fails.
int ReadLineField(char* dest, int size);

// Returns the decimal number of the next line (first 9 characters), as a
// 16-bit value; 0 when the line holds no number or the file has ended.
int16_t ReadIntField();

// Returns the decimal number of the next line (first 9 characters), 32-bit.
int32_t ReadLongField();

// Returns true only when the next line holds the number -1.
bool ReadFlagField();

// Returns the hexadecimal value of the next line (first 9 characters).
uint16_t ReadHexField();
