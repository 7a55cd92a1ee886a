#include "platform/dos_search.h"

#include "platform/machine.h"

namespace platform {

void InitDosSearch(Machine& pc) { pc.search.transfer_area = nullptr; }

// INT 21h AH=1Ah: set disk transfer area.
void SetTransferArea(Machine& pc, uint8_t* area) { pc.search.transfer_area = area; }

// INT 21h AH=2Fh: get disk transfer area.
uint8_t* GetTransferArea(Machine& pc) { return pc.search.transfer_area; }

}  // namespace platform
