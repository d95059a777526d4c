#include "player/loader/module_file.h"

#include <algorithm>

#include "player/player.h"

namespace zorvan::player {

void SetLoadResult(Player& player, uint8_t error) {
  // A read failure only marks the load; a code that ends it (3) still wins over that mark.
  const PlayerError now = player.loader.result;
  const auto code = static_cast<PlayerError>(error);
  if (now == PlayerError::kOk || (now == PlayerError::kFileReadError && code != now))
    player.loader.result = code;
}

void MarkReadFailure(Player& player) {
  if (!player.notes.inSampleData) player.notes.cutOutsideSampleData = true;
  SetLoadResult(player, static_cast<uint8_t>(PlayerError::kFileReadError));
}

void BeginSampleData(Player& player, unsigned instrument, unsigned sample) {
  LoadNotes& notes = player.notes;
  notes.inSampleData = true;
  notes.instrument = static_cast<uint8_t>(instrument);
  notes.sample = static_cast<uint8_t>(sample);
}

void EndSampleData(Player& player) { player.notes.inSampleData = false; }

uint16_t ReadSampleData(Player& player, machine::FarPointer destination, uint16_t count) {
  const uint16_t delivered = ReadModule(player, destination, count);
  if (delivered < count) {
    for (uint8_t& byte : player.platform.Memory().View(destination.Linear() + delivered, count - delivered))
      byte = 0;
  }
  return delivered;
}

bool OpenModuleFile(Player& player, std::string_view fileName) {
  const platform::DosResult opened = player.platform.DosOpen(fileName, 0);
  if (!opened.ok) {
    player.loader.result = PlayerError::kFileNotFound;
    return false;
  }
  player.loader.fileHandle = opened.value;
  player.loader.fileOpen = true;
  player.loader.position = 0;
  return true;
}

void SeekModule(Player& player, uint32_t position) {
  LoaderState& loader = player.loader;
  loader.position = position;
  const uint64_t target = uint64_t{loader.moduleStart} + position;
  uint32_t reached = 0;
  if (target > UINT32_MAX ||
      !player.platform.DosSeek(loader.fileHandle, static_cast<uint32_t>(target), reached).ok)
    MarkReadFailure(player);
}

void SkipModule(Player& player, uint32_t count) {
  const uint64_t next = uint64_t{player.loader.position} + count;
  SeekModule(player, static_cast<uint32_t>(std::min<uint64_t>(next, UINT32_MAX)));
  if (next > UINT32_MAX) MarkReadFailure(player);
}

namespace {

uint16_t Delivered(Player& player, const platform::DosResult& read) {
  const uint16_t delivered = read.ok ? read.value : 0;
  player.loader.position += delivered;
  return delivered;
}

uint16_t CountRead(Player& player, const platform::DosResult& read, uint16_t count) {
  const uint16_t delivered = Delivered(player, read);
  if (delivered < count) {
    LoadNotes& notes = player.notes;
    if (notes.inSampleData) notes.Of(notes.instrument, notes.sample).missingBytes += count - delivered;
    MarkReadFailure(player);
  }
  return delivered;
}

}  // namespace

uint16_t ReadModule(Player& player, machine::FarPointer destination, uint16_t count) {
  if (count == 0) return 0;
  return CountRead(player, player.platform.DosRead(player.loader.fileHandle, destination, count), count);
}

uint16_t ReadModuleAvailable(Player& player, machine::FarPointer destination, uint16_t count) {
  if (count == 0) return 0;
  return Delivered(player, player.platform.DosRead(player.loader.fileHandle, destination, count));
}

uint16_t ReadModuleHeader(Player& player, size_t at, uint16_t count) {
  auto& header = player.loader.header;
  at = std::min(at, header.size());
  const auto wanted = static_cast<uint16_t>(std::min<size_t>(count, header.size() - at));
  if (wanted == 0) return 0;
  const std::span<uint8_t> destination(header.data() + at, wanted);
  return CountRead(player, player.platform.DosRead(player.loader.fileHandle, destination), wanted);
}

uint16_t ReadModuleStart(Player& player) {
  auto& header = player.loader.header;
  header.fill(0);  // a short file must not show the bytes of an earlier one
  SeekModule(player, 0);
  return Delivered(player, player.platform.DosRead(player.loader.fileHandle, std::span<uint8_t>(header)));
}

void CloseModuleFile(Player& player) {
  if (!player.loader.fileOpen) return;
  player.platform.DosClose(player.loader.fileHandle);
  player.loader.fileOpen = false;
}

StoreBlock BeginStore(Player& player) {
  // Asking for everything fails and tells how much the largest free block holds.
  const platform::DosResult probe = player.platform.DosAllocate(0xFFFF);
  const uint16_t paragraphs = probe.ok ? 0 : probe.largest;
  const platform::DosResult block =
      paragraphs == 0 ? platform::DosResult{} : player.platform.DosAllocate(paragraphs);
  if (probe.ok) player.platform.DosFree(probe.value);
  if (!block.ok) {
    SetLoadResult(player, static_cast<uint8_t>(PlayerError::kOutOfMemory));
    return {};
  }
  const uint32_t end = (uint32_t{block.value} + paragraphs) << 4;
  return {block.value, std::min(end, kScratchLinear)};
}

void ShrinkStore(Player& player, uint16_t segment, uint32_t bytes) {
  if (segment == 0) return;
  const uint32_t paragraphs = std::min<uint32_t>((bytes + 15) / 16, 0xFFFF);
  player.platform.DosResize(segment, static_cast<uint16_t>(paragraphs));
}

void ReleaseStore(Player& player, uint16_t& segment) {
  if (segment == 0) return;
  player.platform.DosFree(segment);
  segment = 0;
}

std::span<uint8_t> ScratchBytes(Player& player, uint32_t count) {
  return player.platform.Memory().View(kScratchLinear, std::min(count, kScratchBytes));
}

ByteReader ScratchReader(Player& player, uint32_t count) { return ByteReader(ScratchBytes(player, count)); }

}  // namespace zorvan::player
