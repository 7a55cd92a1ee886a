// Record and line input: GET reads bytes from a unit into a variable, GETLN one line.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/files/io_error.h"
#include "runtime/types.h"

namespace runtime {

struct Runtime;

struct InputState {
  std::array<uint8_t, 40> discard{};  // the rest of an over-long console line
};

// item describes the variable (its address, type byte and size). count: in, the bytes wanted (0:
// the variable's size); out, the bytes taken (GET) or the line's length (GETLN). record: 0 to go
// on at the unit's position, n >= 1 to start at record n (files only).
IoCode GET(Runtime& rt, uint16_t unit, const ItemDescriptor& item, uint16_t* count,
           uint32_t record, const IoLabels& labels = kDefaultLabels);
IoCode GETLN(Runtime& rt, uint16_t unit, const ItemDescriptor& item, uint16_t* count,
             uint32_t record, const IoLabels& labels = kDefaultLabels);

}  // namespace runtime
