#include "intro/blob_image_file.h"

#include "intro/intro.h"

namespace zorvan::intro {

namespace {

constexpr std::string_view kBlobFileName = "64_blob.raw";
constexpr uint8_t kReadOnly = 0;

}  // namespace

void LoadBlobImage(Intro& intro) {
  platform::Platform& p = intro.platform;
  const platform::DosResult opened = p.DosOpen(kBlobFileName, kReadOnly);
  if (!opened.ok) p.RuntimeIoError(opened.error, kBlobFileName);
  const uint16_t handle = opened.value;
  // A file of one-byte records: each read lands in the record variable, then in the image. A
  // short file fills only the start; the rest keeps what it held.
  const platform::FarPointer record{p.ProgramImageSegment(), 0};
  for (uint8_t& byte : intro.BlobImage) {
    const platform::DosResult read = p.DosRead(handle, record, 1);
    if (!read.ok) p.RuntimeIoError(read.error, kBlobFileName);
    if (read.value == 0) break;
    byte = p.Memory().Read8(record);
  }
  const platform::DosResult closed = p.DosClose(handle);
  if (!closed.ok) p.RuntimeIoError(closed.error, kBlobFileName);
}

}  // namespace zorvan::intro
