/*
 * Brings the emulated PC's parts up in order and, at the end, restores the terminal and shuts down
 * DOS files.
 */
#include "platform/machine.h"

namespace platform {

Machine::Machine(const MachineConfig& machine_config) : config(machine_config) {
  // Comes first: InitTimer and InitKeyboard write into this memory.
  InitRealMemory(*this);
  InitTimer(*this);
  InitDosProcess(*this);
  InitDosFiles(*this);
  InitDosSearch(*this);
  InitDosVectors(*this);
  InitVideoAdapter(*this);
  InitVesaBios(*this);
  InitBiosVideo(*this);
  InitKeyboard(*this);
  InitSnapshots(*this);
  display = MakeDisplay(config.display);
}

Machine::~Machine() {
  ShutdownKeyboard(*this);
  ShutdownDosFiles(*this);
}

}  // namespace platform
