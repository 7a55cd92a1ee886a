// A program's arguments of every kind of variable, shared by the parser's tests and its fuzz
// target: positional and named values, integers of every width, Booleans, texts with and without
// the length word, a type that stores nothing, and an entry of three names. Every variable is
// storage 1, an offset into EveryKindVars.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/console/arg_parser.h"

namespace torv_test {

// The variables of the test program. Each length word sits right before its variable.
struct EveryKindVars {
  std::array<uint8_t, 5> z5;    // Z5: positional 1
  uint16_t u2;                  // U2: positional 2
  uint8_t b1;                   // B1: positional 3
  std::array<uint8_t, 5> c5;    // C5: positional 4
  uint8_t u1;                   // U1
  uint32_t u4;                  // U4
  int16_t i2;                   // I2
  int8_t i1;                    // I1
  int32_t i4;                   // I4
  std::array<uint8_t, 3> i3;    // I3: an odd size
  std::array<uint8_t, 4> b4;    // B4
  uint16_t c5l_length;
  std::array<uint8_t, 5> c5l;   // C5L: C with the length word
  uint16_t z5l_length;
  std::array<uint8_t, 5> z5l;   // Z5L: Z with the length word
  uint16_t u8l_length;
  std::array<uint8_t, 8> u8l;   // U8L: U with the length word (receives the width)
  uint16_t f2;                  // F2: a type that stores nothing
  std::array<uint8_t, 60> u60;  // U60: room for the largest number a tail holds
  uint16_t wide;                // W|WIDE|MAXW: three names
};
static_assert(offsetof(EveryKindVars, c5l) == offsetof(EveryKindVars, c5l_length) + 2);
static_assert(offsetof(EveryKindVars, z5l) == offsetof(EveryKindVars, z5l_length) + 2);
static_assert(offsetof(EveryKindVars, u8l) == offsetof(EveryKindVars, u8l_length) + 2);

inline constexpr std::array kEveryKindArguments{
    runtime::DataArgument("Z5", offsetof(EveryKindVars, z5), runtime::TypeCode::kZeroEnded, 5),
    runtime::DataArgument("U2", offsetof(EveryKindVars, u2), runtime::TypeCode::kUnsigned, 2),
    runtime::DataArgument("B1", offsetof(EveryKindVars, b1), runtime::TypeCode::kBoolean, 1),
    runtime::DataArgument("C5", offsetof(EveryKindVars, c5), runtime::TypeCode::kCharacter, 5),
    runtime::DataArgument("U1", offsetof(EveryKindVars, u1), runtime::TypeCode::kUnsigned, 1),
    runtime::DataArgument("U4", offsetof(EveryKindVars, u4), runtime::TypeCode::kUnsigned, 4),
    runtime::DataArgument("I2", offsetof(EveryKindVars, i2), runtime::TypeCode::kSigned, 2),
    runtime::DataArgument("I1", offsetof(EveryKindVars, i1), runtime::TypeCode::kSigned, 1),
    runtime::DataArgument("I4", offsetof(EveryKindVars, i4), runtime::TypeCode::kSigned, 4),
    runtime::DataArgument("I3", offsetof(EveryKindVars, i3), runtime::TypeCode::kSigned, 3),
    runtime::DataArgument("B4", offsetof(EveryKindVars, b4), runtime::TypeCode::kBoolean, 4),
    runtime::DataArgument("C5L", offsetof(EveryKindVars, c5l), runtime::TypeCode::kCharacter, 5, true),
    runtime::DataArgument("Z5L", offsetof(EveryKindVars, z5l), runtime::TypeCode::kZeroEnded, 5, true),
    runtime::DataArgument("U8L", offsetof(EveryKindVars, u8l), runtime::TypeCode::kUnsigned, 8, true),
    runtime::DataArgument("F2", offsetof(EveryKindVars, f2), runtime::TypeCode::kF, 2),
    runtime::DataArgument("U60", offsetof(EveryKindVars, u60), runtime::TypeCode::kUnsigned, 60),
    runtime::DataArgument("W|WIDE|MAXW", offsetof(EveryKindVars, wide), runtime::TypeCode::kUnsigned, 2),
};
}  // namespace torv_test
