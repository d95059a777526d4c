#pragma once

#include "intro/intro.h"

namespace zorvan::intro {

// Writes the stored module to its file in the current directory, one byte a record, replacing a
// file of that name; a failed create, write or close ends the program with the run-time report.
void ExtractModule(Intro& intro);
// Deletes the module file again at the end of the show; a failure is reported the same way.
void DeleteModuleFile(Intro& intro);
// A run cut short from outside (a signal, a recording that cannot be written) ends its files as
// the ending screen would: the module file this run made is deleted, quietly, whatever the
// program was doing.
void DeleteModuleFileLeftBehind(Intro& intro);

}  // namespace zorvan::intro
