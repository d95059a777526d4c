// The layer check's planted fault: the page reaching into the sound layer it does not link.
#include "media/display_render.h"
#include "sound/gain_stage.h"
