#include "platform/platform.h"

namespace zorvan::platform {

namespace {

DosResult FromFiles(const machine::DosFileResult& result) {
  return {result.ok, static_cast<uint16_t>(result.value), result.error, 0};
}

DosResult FromMemory(const machine::DosMemoryResult& result) {
  return {result.ok, result.segment, result.error, result.largest};
}

}  // namespace

DosResult Platform::DosOpen(std::string_view name, uint8_t accessMode) {
  return FromFiles(machine_.Files().Open(name, accessMode));
}

DosResult Platform::DosCreate(std::string_view name) { return FromFiles(machine_.Files().Create(name)); }

DosResult Platform::DosRead(uint16_t handle, FarPointer destination, uint16_t count) {
  return FromFiles(machine_.Files().Read(handle, destination.Linear(), count));
}

DosResult Platform::DosRead(uint16_t handle, std::span<uint8_t> destination) {
  return FromFiles(machine_.Files().ReadHost(handle, destination));
}

DosResult Platform::DosWrite(uint16_t handle, FarPointer source, uint16_t count) {
  DosResult result = FromFiles(machine_.Files().Write(handle, source.Linear(), count));
  if (result.ok && result.value < count) {
    result.ok = false;
    result.error = kDiskWriteError;
  }
  return result;
}

DosResult Platform::DosSeek(uint16_t handle, uint32_t position, uint32_t& newPosition) {
  const machine::DosFileResult result = machine_.Files().Seek(handle, position);
  if (result.ok) newPosition = result.value;
  return FromFiles(result);
}

DosResult Platform::DosClose(uint16_t handle) { return FromFiles(machine_.Files().Close(handle)); }

DosResult Platform::DosDelete(std::string_view name) { return FromFiles(machine_.Files().Delete(name)); }

DosResult Platform::DosAllocate(uint16_t paragraphs) {
  return FromMemory(machine_.DosMem().Allocate(paragraphs, PrefixSegment()));
}

DosResult Platform::DosResize(uint16_t segment, uint16_t paragraphs) {
  return FromMemory(machine_.DosMem().Resize(segment, paragraphs));
}

DosResult Platform::DosFree(uint16_t segment) { return FromMemory(machine_.DosMem().Free(segment)); }

uint16_t Platform::PrefixSegment() { return machine_.DosMem().Program().prefixSegment; }

uint16_t Platform::ProgramImageSegment() { return machine_.DosMem().Program().imageSegment; }

}  // namespace zorvan::platform
