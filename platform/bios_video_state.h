// State of the video BIOS (internal to platform/). The BIOS's own variables are in the BIOS data
// area; what is kept here is where the terminal's cursor is moved.
#pragma once

namespace platform {

struct Machine;

struct BiosVideoState {
  // The terminal that shows the text screen (standard output while it is a terminal), or -1.
  int terminal_fd = -1;
};

void InitBiosVideo(Machine& pc);

}  // namespace platform
