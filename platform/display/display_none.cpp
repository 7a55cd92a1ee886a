/*
 * Implements the display that shows nothing: a refresh ignores the screen.
 */
#include "platform/display/display_none.h"

namespace platform {

void NoDisplay::Refresh(const ScreenView& screen) { (void)screen; }

}  // namespace platform
