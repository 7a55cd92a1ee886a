// The record of the statement in progress, kept for IOFAIL's report.
#pragma once

#include <array>
#include <cstdint>

namespace runtime {

inline constexpr uint16_t kStatementNameBytes = 6;

struct IoState {
  // The six-character name of the statement in progress, for IOFAIL's report.
  std::array<char, kStatementNameBytes> statement_name{' ', ' ', ' ', ' ', ' ', ' '};
};

}  // namespace runtime
