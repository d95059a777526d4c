#pragma once

#include "intro/intro.h"

namespace zorvan::intro {

// Where the script meets the music: the stored module, the sound start-up console and the
// player. Until they are built in, the music is not there and each of these does nothing; the
// script calls them exactly where the music needs them.
void ExtractModule(Intro& intro);    // writes the stored module to its file
void SoundStartup(Intro& intro);     // the start-up console; ends the program on failure
void StartMusic(Intro& intro);       // playback from order 0
void WaitMusicSync(Intro& intro);    // until the song reaches its synchronisation order
void StopMusic(Intro& intro);        // stops playback and frees the module
void ConsoleShutdown(Intro& intro);  // the console header again, extended memory released
void DeleteModuleFile(Intro& intro);

}  // namespace zorvan::intro
