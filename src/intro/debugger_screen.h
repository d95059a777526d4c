#pragma once

#include "intro/screen_image.h"

namespace zorvan::intro {

// The stored debugger CPU window the debugger scene starts from.
extern const ScreenImage DebuggerScreen;

}  // namespace zorvan::intro
