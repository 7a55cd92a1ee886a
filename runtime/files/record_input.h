// Record and line input: GET reads bytes from a unit into a variable, GETLN one line.
#pragma once

#include <cstdint>

#include "runtime/files/record_input_state.h"
#include "runtime/statement.h"
#include "runtime/types.h"

namespace runtime {

struct FileRuntime;

// item describes the variable (its address, type byte and size). count: in, the bytes wanted (0:
// the variable's size); out, the bytes taken (GET) or the line's length (GETLN). record: 0 to go
// on at the unit's position, n >= 1 to start at record n (files only).
IoCode GET(FileRuntime& rt, uint16_t unit, const ItemDescriptor& item, uint16_t* count,
           uint32_t record, const IoLabels& labels = kDefaultLabels);
IoCode GETLN(FileRuntime& rt, uint16_t unit, const ItemDescriptor& item, uint16_t* count,
             uint32_t record, const IoLabels& labels = kDefaultLabels);

}  // namespace runtime
