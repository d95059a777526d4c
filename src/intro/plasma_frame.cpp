#include "intro/plasma.h"

namespace zorvan::intro {

void DrawPlasmaRow(const SineTable& sine, uint16_t t, unsigned y, std::span<uint8_t, kScreenWidth> row) {
  // Table indices wrap at 256 and the products at 65536, as the 8- and 16-bit registers do.
  auto P = [&sine](unsigned index) -> unsigned { return sine[index & 0xFF]; };
  for (unsigned x = 0; x < kScreenWidth; ++x) {
    const unsigned a = P(x + t);
    const unsigned b = P(y + x + t);
    const unsigned c = P((((a + b) * y) & 0xFFFF) >> 8);
    const unsigned d = P((((c + b + x) * x) & 0xFFFF) >> 8);
    row[x] = static_cast<uint8_t>(d);
  }
}

void DrawPlasmaFrame(const SineTable& sine, uint16_t t, std::span<uint8_t, kScreenPixels> screen) {
  for (unsigned y = 0; y < kScreenHeight; ++y) DrawPlasmaRow(sine, t, y, ScreenRow(screen, y));
}

}  // namespace zorvan::intro
