// Writes the blob image the intro reads from its working directory: 64x64 bytes, row-major. A
// byte above 128 adds (byte - 128) to the screen, 128 or less is transparent. The blob is a soft
// disc: transparent outside a radius of 31.5 pixels, and inside it rising smoothly from the rim
// to 255 at the centre, (1 - r^2/R^2)^2 of the full 127.
//   make_blob_image OUTPUT_FILE
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_blob_image OUTPUT_FILE\n");
    return 2;
  }
  constexpr int kSize = 64;
  constexpr double kRadius = 31.5;
  constexpr double kCentre = (kSize - 1) / 2.0;
  std::vector<char> image(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double dx = x - kCentre;
      const double dy = y - kCentre;
      const double falloff = 1.0 - (dx * dx + dy * dy) / (kRadius * kRadius);
      const long add = falloff > 0 ? std::lround(127.0 * falloff * falloff) : 0;
      image[y * kSize + x] = static_cast<char>(128 + add);
    }
  }
  const std::filesystem::path output = argv[1];
  std::error_code error;
  if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), error);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file.write(image.data(), static_cast<std::streamsize>(image.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_blob_image: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
