// The `none` display: nothing is shown (headless runs, with or without snapshots).
#pragma once

#include "platform/display/display.h"

namespace platform {

class NoDisplay final : public Display {
 public:
  void Refresh(const ScreenView& screen) override;
};

}  // namespace platform
