#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "frontend/graphics_render.h"
#include "frontend/png_writer.h"

namespace zorvan::frontend {
namespace {

struct ReadBack {
  RgbImage image;
  std::map<std::string, std::string> texts;
};

bool ReadPng(const std::string& path, ReadBack& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.image.width = static_cast<int>(png_get_image_width(png, info));
  out.image.height = static_cast<int>(png_get_image_height(png, info));
  out.image.pixels.resize(static_cast<size_t>(out.image.width) * out.image.height * 3);
  for (int y = 0; y < out.image.height; ++y) {
    png_read_row(png, out.image.pixels.data() + static_cast<size_t>(y) * out.image.width * 3,
                 nullptr);
  }
  png_read_end(png, info);
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; ++i) out.texts[texts[i].key] = texts[i].text;
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

TEST(PngWriter, GraphicsScreenRoundTripsWithItsTextChunk) {
  std::vector<uint8_t> pixels(kGraphicsWidth * kGraphicsHeight, 0);
  pixels[0] = 1;
  pixels[kGraphicsWidth * kGraphicsHeight - 1] = 255;
  machine::RgbPalette palette{};
  palette[1] = {255, 0, 0};
  palette[255] = {1, 2, 3};
  const RgbImage image = RenderGraphicsScreen(pixels, palette);
  const std::string path =
      (std::filesystem::temp_directory_path() / "zorvan_png_writer_test.png").string();
  const std::pair<std::string, std::string> texts[] = {{"virtual-time", "12.500000"}};
  ASSERT_TRUE(WritePng(path, image, texts));
  ReadBack back;
  ASSERT_TRUE(ReadPng(path, back));
  std::filesystem::remove(path);
  EXPECT_EQ(back.image.width, 320);
  EXPECT_EQ(back.image.height, 200);
  EXPECT_EQ(back.image.pixels, image.pixels);
  EXPECT_EQ(back.image.pixels[0], 255);
  EXPECT_EQ(back.image.pixels.back(), 3);
  EXPECT_EQ(back.texts["virtual-time"], "12.500000");
}

TEST(PngWriter, RefusesAnUnwritablePathAndAMismatchedImage) {
  RgbImage image{2, 2, std::vector<uint8_t>(12, 0)};
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", image));
  image.pixels.resize(11);
  const std::string path =
      (std::filesystem::temp_directory_path() / "zorvan_png_bad_test.png").string();
  EXPECT_FALSE(WritePng(path, image));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace zorvan::frontend
