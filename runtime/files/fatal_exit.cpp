#include "runtime/files/fatal_exit.h"

#include <array>
#include <cstring>

#include "platform/pc/dos_files.h"
#include "platform/pc/dos_process.h"
#include "runtime/statement.h"
#include "runtime/files/vmref.h"
#include "runtime/files/file_runtime.h"

namespace runtime {

namespace {

platform::CriticalAnswer CriticalFail(void*, uint8_t, uint8_t) {
  return platform::CriticalAnswer::kFail;
}

void RunChain(FileRuntime& rt, const ExitChain& chain) {
  for (uint16_t i = chain.count; i > 0; --i) chain.hooks[i - 1](rt);
}

}  // namespace

void InstallExitHook(ExitChain& chain, ExitHook hook) {
  if (chain.count < kMaxExitHooks) chain.hooks[chain.count++] = hook;
}

void IOFAIL(FileRuntime& rt) {
  const int16_t code = rt.IoStatus;
  if (code == 0) return;
  SettleStandardHandles(rt);
  const char* message = IoMessage(static_cast<IoCode>(code));
  if (message != nullptr) {
    std::array<char, 64> text{};
    const size_t length = std::strlen(message);
    std::memcpy(text.data(), message, length);
    std::memcpy(text.data(), rt.io.statement_name.data(), kStatementNameBytes);
    WriteStandardMessage(rt, 2, text.data(), static_cast<uint16_t>(length));
  }
  platform::Terminate(rt.pc, code >= 1 && code <= 255 ? static_cast<uint8_t>(code) : 255);
}

void ProgramEnd(FileRuntime& rt) {
  RunChain(rt, rt.exits.chain_a);
  RunChain(rt, rt.exits.chain_b);
  SettleStandardHandles(rt);
  platform::Terminate(rt.pc, 0);
}

// There is one slot for the saved vector, so guarded calls must not nest: a second install would
// save CriticalFail itself.
void InstallCriticalFail(FileRuntime& rt) {
  rt.exits.saved_critical = platform::GetCriticalErrorVector(rt.pc);
  platform::SetCriticalErrorVector(rt.pc, platform::CriticalHandler{&CriticalFail, nullptr});
}

void RemoveCriticalFail(FileRuntime& rt) {
  platform::SetCriticalErrorVector(rt.pc, rt.exits.saved_critical);
}

}  // namespace runtime
