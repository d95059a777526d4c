#include "player/gus/tables.h"

namespace zorvan::player {

void BuildScaledVolumeTable(GusState& gus, uint8_t factor) {
  const uint32_t silence = VolumeCurve[0];
  gus.ScaledVolumeTable[0] = VolumeCurve[0];
  for (int i = 1; i < kVolumeLevels; ++i) {
    const uint32_t above = (uint32_t{VolumeCurve[i]} - silence) * factor;
    gus.ScaledVolumeTable[i] = static_cast<uint16_t>(silence + (above >> 6));
  }
}

}  // namespace zorvan::player
