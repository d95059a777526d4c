// The layer check's planted fault: the page reaching into the hosts layer it does not link.
#include "hosts/sdl_audio.h"
#include "media/display_render.h"
