#include "intro/palette.h"

#include "intro/intro.h"

namespace zorvan::intro {

namespace {

constexpr uint16_t kInputStatusPort = 0x3DA;
constexpr uint16_t kDacWriteIndexPort = 0x3C8;
constexpr uint16_t kDacDataPort = 0x3C9;
constexpr uint8_t kVerticalRetraceBit = 0x08;

struct RampTriple {
  uint8_t red, green, blue;
};

template <typename Entry>
void LoadRamp(Intro& intro, Entry entry) {
  platform::Platform& p = intro.platform;
  p.Out8(kDacWriteIndexPort, 0);
  for (int i = 0; i < 256; ++i) {
    const RampTriple triple = entry(static_cast<uint8_t>(i / 4));
    p.Out8(kDacDataPort, triple.red);
    p.Out8(kDacDataPort, triple.green);
    p.Out8(kDacDataPort, triple.blue);
  }
}

}  // namespace

void WaitVerticalRetrace(Intro& intro) {
  platform::Platform& p = intro.platform;
  while ((p.In8(kInputStatusPort) & kVerticalRetraceBit) != 0) {
  }
  while ((p.In8(kInputStatusPort) & kVerticalRetraceBit) == 0) {
  }
}

void SetDacColor(Intro& intro, uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  platform::Platform& p = intro.platform;
  p.Out8(kDacWriteIndexPort, index);
  p.Out8(kDacDataPort, red);
  p.Out8(kDacDataPort, green);
  p.Out8(kDacDataPort, blue);
}

// The bytes go to the port as computed; the DAC keeps their low six bits, which is what turns
// 64 into 0, 80 into 16 and q + 400 into (q + 16) mod 64.
void LoadVioletRamp(Intro& intro) {
  LoadRamp(intro, [](uint8_t q) { return RampTriple{q, 0, static_cast<uint8_t>(q + 400)}; });
}

void LoadRedRamp(Intro& intro) {
  LoadRamp(intro, [](uint8_t q) { return RampTriple{q, 64, 80}; });
}

void LoadBlueRamp(Intro& intro) {
  LoadRamp(intro, [](uint8_t q) { return RampTriple{0, 1, q}; });
}

}  // namespace zorvan::intro
