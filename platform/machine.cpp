#include "platform/machine.h"

namespace platform {

Machine::Machine(const MachineConfig& machine_config) : config(machine_config) {
  InitRealMemory(*this);
  InitDosProcess(*this);
  InitDosFiles(*this);
  InitDosSearch(*this);
  InitDosVectors(*this);
  InitBiosVideo(*this);
  InitKeyboard(*this);
}

Machine::~Machine() {
  ShutdownKeyboard(*this);
  ShutdownDosFiles(*this);
}

}  // namespace platform
