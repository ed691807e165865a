// Buffered files of the PCBoard access library: one DOS handle and a buffer
// of up to 2048 bytes, read line by line or record by record, written in
// whole buffers. Every DOS call goes through the guarded file layer
// (pcb_file.h), which retries and reports failures.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pcboard/pcb_file.h"
#include "pcboard/pcb_state.h"

constexpr char kEndOfFileChar = '\x1A';  // ends a text file's data

// The record of a buffered file, BufferedFile, and the buffer table
// (PcbState().fileBuffers, released by FreeFileBuffers) are in pcb_state.h;
// PcbState().fileBufferMemory limits the bytes all buffers together may take
// (0 = no limit): a buffer that does not fit is halved down to 64 bytes.

// Opens path with a DOS open mode into file (created when write access is
// asked and it does not exist). Returns 0, or -1 (handle -1, or dosErrorCode
// 41 when no buffer could be had).
int OpenBufferedFile(const char* path, int mode, BufferedFile& file);
// Reads the next line (at most size - 1 characters) into dest. Returns 0 for
// a line ended by CR, 1 for text without CR (cut at size - 1 or the file's
// last line), -1 at end of file or on failure.
int ReadBufferedLine(char* dest, int size, BufferedFile& file);
// Reads count bytes into dest. Returns the bytes delivered (fewer at end of
// file), or -1 on failure or when end of file came with no byte from a refill.
long ReadBufferedBytes(void* dest, unsigned count, BufferedFile& file);
// Writes count bytes from source through the buffer. Returns 0 or -1.
int WriteBufferedBytes(BufferedFile& file, unsigned count, const void* source);
// Moves to offset (whence 0 start, 1 current, 2 end); a target inside the
// buffered block costs no DOS call. Returns the new position or -1.
int32_t SeekBufferedFile(BufferedFile& file, int32_t offset, int whence);
// Writes dirty bytes and commits them; empties the buffer. Returns 0 or -1.
int FlushBufferedFile(BufferedFile& file);
// Writes dirty bytes, goes back to the start and empties the buffer.
void RewindBufferedFile(BufferedFile& file);
// Writes dirty bytes, releases the buffer, closes the handle and clears the
// record. Returns 0, or -1 when writing the last buffer failed; a closed
// record is left alone.
int CloseBufferedFile(BufferedFile& file);
