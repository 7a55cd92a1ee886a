// Probe commands of start-up and STOP: STOP with a text and with a number from a real process.
#include <cstdlib>

#include "runtime/console/startup.h"
#include "tests/probe/probe.h"

namespace {

// stop-text: STOP with the 20-character C text "No Palette specified".
void StopText(runtime::Runtime& rt, int, char**) { runtime::STOP(rt, "No Palette specified"); }

// stop-number N: STOP with N as a 16-bit integer (type U, size 2).
void StopNumber(runtime::Runtime& rt, int argc, char** argv) {
  const unsigned long value = argc > 0 ? std::strtoul(argv[0], nullptr, 10) : 0;
  uint8_t word[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  runtime::ItemDescriptor item;
  item.address = word;
  item.type = static_cast<uint8_t>(runtime::TypeCode::kUnsigned);
  item.size = 2;
  runtime::STOP(rt, item);
}

torv_probe::ProbeRegistration stop_text("stop-text", &StopText);
torv_probe::ProbeRegistration stop_number("stop-number", &StopNumber);

}  // namespace
