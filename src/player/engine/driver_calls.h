#pragma once

// The driver's voice operations, conversions and timing that the engine uses.
#include "player/gus/tables.h"
#include "player/gus/tempo.h"
#include "player/gus/voice.h"
