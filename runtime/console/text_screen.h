// Text-screen control: the cursor, the text colours, and file names joined from their parts.
#pragma once

#include <cstdint>

#include "runtime/types.h"

namespace runtime {

struct Runtime;

// Places the cursor of display page 0 with the video BIOS at row - 1, column - 1 (rows and
// columns counted from 1; only their low bytes count). A 0 keeps that coordinate where it is, so
// row 0 with column 0 leaves the cursor alone.
void SetCursor(Runtime& rt, uint16_t row, uint16_t column);

// On the console (device information 0x93) SetCursor; on any other unit ESC[row;columnH through
// WRITE with the default labels.
void MoveCursor(Runtime& rt, uint16_t unit, uint16_t row, uint16_t column);

// ESC[1m (foreground 8 or more) or ESC[0m, then ESC[background+40;(foreground AND 7)+30m, both
// through WRITE to the unit with the default labels.
void SetTextColor(Runtime& rt, uint16_t unit, uint16_t foreground, uint16_t background);

// Writes name, ".", extension and a zero byte to destination (which must hold name.length +
// extension.length + 2 bytes) and returns destination.
uint8_t* JoinFileName(uint8_t* destination, CountedText name, CountedText extension);

}  // namespace runtime
