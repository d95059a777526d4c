#include "intro/music_hooks.h"

namespace zorvan::intro {

// No music is built in yet: the hooks leave everything as it is.
void ExtractModule(Intro& intro) { (void)intro; }
void SoundStartup(Intro& intro) { (void)intro; }
void StartMusic(Intro& intro) { (void)intro; }
void WaitMusicSync(Intro& intro) { (void)intro; }
void StopMusic(Intro& intro) { (void)intro; }
void ConsoleShutdown(Intro& intro) { (void)intro; }
void DeleteModuleFile(Intro& intro) { (void)intro; }

}  // namespace zorvan::intro
