#pragma once

// The layer check's planted fault: the sound layer reaching up into the hosts.
#include <vector>

#include "hosts/sdl_audio.h"
#include "machine/clock.h"
#include "sound/audio_sink.h"
