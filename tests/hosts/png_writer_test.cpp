#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "hosts/frame_recorder.h"
#include "hosts/png_writer.h"
#include "hosts/screen_dump.h"
#include "media/graphics_render.h"
#include "platform/platform.h"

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
    png_read_row(png, out.image.pixels.data() + static_cast<size_t>(y) * out.image.width * 3, nullptr);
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
  const std::string path = (std::filesystem::temp_directory_path() / "zorvan_png_writer_test.png").string();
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
  const std::string path = (std::filesystem::temp_directory_path() / "zorvan_png_bad_test.png").string();
  EXPECT_FALSE(WritePng(path, image));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The 320x200 screen is kept as a PNG in the dump numbering when a mode switch leaves it; text
// screens keep their text dumps and clears in mode 13h write nothing.
TEST(ScreenDumper, KeepsTheGraphicsScreenBeforeAModeSwitch) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zorvan_png_dump_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  machine::Machine machine;
  platform::Platform platform(machine);
  ScreenDumper dumper(dir.string());
  dumper.DumpBeforeModeSwitch(machine);  // text mode 3: a text dump
  machine.BiosServices().SetVideoMode(0x13);
  EXPECT_TRUE(dumper.DumpIfText(machine));  // a clear in mode 13h: nothing
  machine.Memory().Write8(kGraphicsMemory + 320 * 199 + 319, 7);
  platform.Out8(0x3C8, 7);
  for (uint8_t value : {63, 64, 80}) platform.Out8(0x3C9, value);  // 64 shows as 0, 80 as 16
  ASSERT_TRUE(dumper.DumpBeforeModeSwitch(machine));
  EXPECT_EQ(dumper.DumpsWritten(), 2);
  EXPECT_TRUE(std::filesystem::exists(dir / "0001.txt"));
  ReadBack back;
  ASSERT_TRUE(ReadPng((dir / "0002.png").string(), back));
  EXPECT_EQ(back.image.width, 320);
  EXPECT_EQ(back.image.height, 200);
  const RgbImage expected =
      RenderGraphicsScreen(machine.Memory().View(kGraphicsMemory, 64000), machine.Dac().PaletteRgb());
  EXPECT_EQ(back.image.pixels, expected.pixels);
  EXPECT_EQ(back.image.pixels[back.image.pixels.size() - 3], 255);
  EXPECT_EQ(back.image.pixels[back.image.pixels.size() - 2], 0);
  EXPECT_EQ(back.image.pixels.back(), 65);  // 6-bit 16 widened to 8 bits
  EXPECT_EQ(back.texts["virtual-time"], VirtualTimeText(machine.Now()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zorvan::frontend
