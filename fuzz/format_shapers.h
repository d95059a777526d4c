#pragma once

// The loaders' own fuzz targets (load_mod.cpp, load_stm.cpp, ...): each input is first shaped so
// that the front recognises it as that target's format, and then goes through the loader as
// load_module's inputs do. The fuzzer's time goes into the loader's checks instead of into
// guessing signatures. An input kept from one of them is named after its target
// (load_stm-crash-...), and the regression test shapes it the same way before replaying it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_cases.h"

namespace zorvan::fuzz {

using Bytes = std::vector<uint8_t>;

inline void Stamp(Bytes& bytes, size_t at, std::string_view text) {
  if (bytes.size() < at + text.size()) bytes.resize(at + text.size());
  std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Keeps the byte at `at` (when the input reaches it) within 0..limit.
inline void Clamp(Bytes& bytes, size_t at, uint8_t limit) {
  if (at < bytes.size()) bytes[at] = static_cast<uint8_t>(bytes[at] % (limit + 1u));
}

// Keeps the input from being taken for a format that comes before the target's in the front's
// table: the first byte (the XM, MTM and 669 marks), bytes 28 and 44 (the STM, S3M and PTM marks)
// and the last byte of a MOD tag, where the input reaches them.
inline void ClearEarlierMarks(Bytes& bytes, std::initializer_list<size_t> offsets) {
  for (const size_t at : offsets)
    if (at < bytes.size()) bytes[at] = 0;
}

// A tagged MOD: the input's first byte picks the tag.
inline void ShapeTaggedMod(Bytes& bytes) {
  static constexpr std::array<std::string_view, 16> kTags = {"M.K.", "M!K!", "M&K!", "N.T.", "FLT4", "FLT8",
                                                             "EXO4", "EXO8", "CD61", "CD81", "OCTA", "OKTA",
                                                             "TDZ3", "6CHN", "12CH", "32CH"};
  const uint8_t pick = bytes.empty() ? 0 : bytes[0];
  Stamp(bytes, 1080, kTags[pick % kTags.size()]);
}

// A 15-sample MOD: sample headers and orders within what the front accepts.
inline void ShapeSoundtrackerMod(Bytes& bytes) {
  if (bytes.size() < 1084) bytes.resize(1084);
  for (size_t i = 0; i < 15; ++i) {
    const size_t at = 20 + 30 * i;
    bytes[at + 22] &= 0x7F;  // lengths and loops within 32768 words
    bytes[at + 26] &= 0x7F;
    bytes[at + 28] &= 0x7F;
    Clamp(bytes, at + 24, 15);
    Clamp(bytes, at + 25, 64);
  }
  bytes[470] = static_cast<uint8_t>(1 + bytes[470] % 128);
  for (size_t i = 472; i < 600; ++i) bytes[i] &= 0x7F;
  Stamp(bytes, 1080, "\x01\x02\x03\x04");  // no tag
  ClearEarlierMarks(bytes, {0, 28, 44});
}

inline void ShapeStm(Bytes& bytes) {
  if (bytes.size() < 1084) bytes.resize(1084);
  ClearEarlierMarks(bytes, {0, 44, 1083});
  Stamp(bytes, 20, "!Scream!\x1A\x02\x02");
  Clamp(bytes, 33, 64);
}

inline void ShapeMtm(Bytes& bytes) {
  ClearEarlierMarks(bytes, {20, 44, 1083});
  Stamp(bytes, 0, "MTM");
  if (bytes.size() < 66) bytes.resize(66);
  bytes[33] = static_cast<uint8_t>(1 + bytes[33] % 32);
  bytes[32] = static_cast<uint8_t>(1 + bytes[32] % 64);
  bytes[27] &= 0x7F;
  Clamp(bytes, 30, 128);
}

inline void Shape669(Bytes& bytes) {
  if (bytes.size() < 497) bytes.resize(497);
  ClearEarlierMarks(bytes, {20, 44, 1083});
  Stamp(bytes, 0, (bytes[2] & 1) ? "JN" : "if");
  Clamp(bytes, 110, 64);
  Clamp(bytes, 111, 128);
  Clamp(bytes, 112, 127);
  for (size_t i = 0; i < 128; ++i) {
    if (bytes[113 + i] != 0xFF) bytes[113 + i] &= 0x7F;
    Clamp(bytes, 241 + i, 15);
    Clamp(bytes, 369 + i, 63);
  }
}

inline void ShapePtm(Bytes& bytes) {
  if (bytes.size() < 608) bytes.resize(608);
  ClearEarlierMarks(bytes, {0, 20, 1083});
  Stamp(bytes, 44, "PTMF");
  bytes[28] = 0x1A;
  bytes[38] = static_cast<uint8_t>(1 + bytes[38] % 32);
  bytes[39] = 0;
  bytes[34] %= 129;  // samples, patterns and orders within the model
  bytes[35] = 0;
  bytes[36] %= 129;
  bytes[37] = 0;
  bytes[33] = 0;
}

// A ULT: the version digit from the input's own byte, a few text lines.
inline void ShapeUlt(Bytes& bytes) {
  if (bytes.size() < 48) bytes.resize(48);
  ClearEarlierMarks(bytes, {28, 44, 1083});
  const auto version = static_cast<char>('1' + bytes[14] % 4);
  Stamp(bytes, 0, std::string("MAS_UTrack_V00") + version);
  Clamp(bytes, 47, 4);
}

// An OKT: the mark; the chunks are the input's (the kept built songs show the fuzzer their names).
inline void ShapeOkt(Bytes& bytes) { Stamp(bytes, 0, "OKTASONG"); }

// A FAR: the marks; the header's counts and lengths are the input's.
inline void ShapeFar(Bytes& bytes) {
  if (bytes.size() < 98) bytes.resize(98);
  ClearEarlierMarks(bytes, {20, 28, 1083});
  Stamp(bytes, 0, "FAR\xFE");
  Stamp(bytes, 44, "\r\n\x1A");
}

struct Shaper {
  std::string_view target;  // the fuzz target's name without "fuzz_"
  void (*shape)(Bytes&);
};

inline constexpr std::array<Shaper, 9> kShapers = {{{"load_mod", ShapeTaggedMod},
                                                    {"load_mod15", ShapeSoundtrackerMod},
                                                    {"load_stm", ShapeStm},
                                                    {"load_mtm", ShapeMtm},
                                                    {"load_669", Shape669},
                                                    {"load_ptm", ShapePtm},
                                                    {"load_ult", ShapeUlt},
                                                    {"load_okt", ShapeOkt},
                                                    {"load_far", ShapeFar}}};

// Shapes the bytes as the target of that name does; false for a target that shapes nothing.
inline bool ShapeFor(std::string_view target, Bytes& bytes) {
  for (const Shaper& shaper : kShapers) {
    if (shaper.target != target) continue;
    shaper.shape(bytes);
    return true;
  }
  return false;
}

inline bool ShapedLoadCase(std::string_view target, const uint8_t* data, size_t size) {
  Bytes bytes(data, data + size);
  ShapeFor(target, bytes);
  return LoadCase(bytes.data(), bytes.size());
}

}  // namespace zorvan::fuzz
