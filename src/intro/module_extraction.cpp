/*
 * Copies the built-in song to disk through DOS calls, one write per byte, and removes the file
 * again. moduleFileMade links the steps: it is set once the create succeeds and cleared after
 * deletion, so a run that ends early knows whether it made a file.
 */
#include "intro/module_extraction.h"

#include "intro/stored_module.h"

namespace zorvan::intro {

using console::ModuleFileName;

void ExtractModule(Intro& intro) {
  platform::Platform& p = intro.platform;
  const platform::DosResult created = p.DosCreate(ModuleFileName);
  if (!created.ok) p.RuntimeIoError(created.error, ModuleFileName);
  // Set before the first write, so a copy that fails partway is still marked as made.
  intro.moduleFileMade = true;
  const uint16_t handle = created.value;
  // A file of one-byte records: each byte goes through the record variable in the program's
  // data, then to DOS.
  const platform::FarPointer record{p.ProgramImageSegment(), 0};
  for (const uint8_t byte : StoredModule()) {
    p.Memory().Write8(record, byte);
    const platform::DosResult written = p.DosWrite(handle, record, 1);
    if (!written.ok) p.RuntimeIoError(written.error, ModuleFileName);
  }
  const platform::DosResult closed = p.DosClose(handle);
  if (!closed.ok) p.RuntimeIoError(closed.error, ModuleFileName);
}

void DeleteModuleFile(Intro& intro) {
  platform::Platform& p = intro.platform;
  const platform::DosResult deleted = p.DosDelete(ModuleFileName);
  if (!deleted.ok) p.RuntimeIoError(deleted.error, ModuleFileName);
  intro.moduleFileMade = false;
}

void DeleteModuleFileLeftBehind(Intro& intro) {
  if (!intro.moduleFileMade) return;
  // The result is ignored and the flag cleared regardless, so a second call does nothing.
  intro.platform.DosDelete(ModuleFileName);
  intro.moduleFileMade = false;
}

}  // namespace zorvan::intro
