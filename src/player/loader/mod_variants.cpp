#include "player/loader/mod_variants.h"

#include <array>
#include <string_view>

#include "player/loader/loaders.h"
#include "player/loader/song.h"

namespace zorvan::player {

namespace {

constexpr size_t kModTag = 1080;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool TagIs(const ByteReader& header, size_t from, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (header.U8At(kModTag + from + i) != static_cast<uint8_t>(text[i])) return false;
  return true;
}

struct FixedTag {
  std::string_view tag;
  uint8_t channels;
  bool pairedPatterns;
};

constexpr std::array<FixedTag, 12> kFixedTags = {{
    {"M.K.", 4, false},
    {"M!K!", 4, false},
    {"M&K!", 4, false},
    {"N.T.", 4, false},
    {"FLT4", 4, false},
    {"FLT8", 8, true},
    {"EXO4", 4, false},
    {"EXO8", 8, false},
    {"CD61", 6, false},
    {"CD81", 8, false},
    {"OCTA", 8, false},
    {"OKTA", 8, false},
}};

// Channels of the tags that carry their count in digits: xCHN, xxCH, TDZx.
unsigned DigitTagChannels(const ByteReader& header) {
  const uint8_t first = header.U8At(kModTag), second = header.U8At(kModTag + 1);
  if (TagIs(header, 1, "CHN") && IsDigit(first)) return first - '0';
  if (TagIs(header, 2, "CH") && IsDigit(first) && IsDigit(second))
    return (first - '0') * 10u + (second - '0');
  const uint8_t last = header.U8At(kModTag + 3);
  if (TagIs(header, 0, "TDZ") && IsDigit(last)) return last - '0';
  return 0;
}

}  // namespace

ModVariant TaggedModVariant(const ByteReader& header) {
  ModVariant variant;
  for (const FixedTag& fixed : kFixedTags) {
    if (!TagIs(header, 0, fixed.tag)) continue;
    variant.channels = fixed.channels;
    variant.pairedPatterns = fixed.pairedPatterns;
    return variant;
  }
  const unsigned channels = DigitTagChannels(header);
  // 0CHN or 99CH name no channel count the model holds: not a MOD of ours.
  variant.channels = channels >= 1 && channels <= kMaxChannels ? static_cast<uint8_t>(channels) : 0;
  return variant;
}

ModVariant ModVariantOf(const ByteReader& header) {
  ModVariant variant = TaggedModVariant(header);
  if (variant.channels != 0) return variant;
  variant.channels = 4;
  variant.samples = 15;
  return variant;
}

bool IsTaggedMod(const ByteReader& header, uint16_t headerBytes) {
  // A MOD cannot be shorter than its header (covered by SmallModulesLoadAndCutOnesAreCorrupted).
  return headerBytes == header.Size() && TaggedModVariant(header).channels != 0;
}

// Without a tag, a 15-sample MOD is told by what its header can hold: sample headers with a
// finetune nibble, a volume of at most 64 and lengths within 64 KB; a song length of 1 to 128 and
// orders below 128. Text fails at once (no finetune byte of text is below 16), so does an empty
// file.
bool IsSoundtrackerMod(const ByteReader& header, uint16_t headerBytes) {
  ModVariant variant;
  variant.samples = 15;
  if (headerBytes < variant.PatternDataAt()) return false;
  for (size_t i = 0; i < variant.samples; ++i) {
    const size_t at = 20 + 30 * i;
    const uint32_t length = header.U16BeAt(at + 22);
    if (header.U8At(at + 24) > 0x0F || header.U8At(at + 25) > 64 || length > 0x8000) return false;
    if (header.U16BeAt(at + 26) > 0x8000 || header.U16BeAt(at + 28) > 0x8000) return false;
  }
  const uint8_t songLength = header.U8At(variant.SongLengthAt());
  if (songLength == 0 || songLength > 128) return false;
  for (size_t i = 0; i < 128; ++i)
    if (header.U8At(variant.OrdersAt() + i) >= 128) return false;
  return true;
}

}  // namespace zorvan::player
