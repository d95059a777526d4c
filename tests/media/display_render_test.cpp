#include <gtest/gtest.h>

#include <filesystem>

#include "hosts/psf_font_file.h"
#include "media/display_render.h"
#include "platform/platform.h"

namespace zorvan::frontend {
namespace {

// A font whose every glyph row is 00000001b: only the eighth dot is lit.
TextFont LastDotFont() {
  TextFont font;
  for (auto& glyph : font.glyphs) glyph.fill(0x01);
  return font;
}

uint32_t Pixel(const DisplayFrame& frame, int x, int y) {
  return frame.pixels[static_cast<size_t>(y) * frame.width + x];
}

TEST(DisplayRender, NinthDotRepeatsTheEighthOnlyForLineDrawingCharacters) {
  machine::Machine machine;
  platform::Platform platform(machine);
  platform.SetTextColor(15);
  platform.MoveCursor(1, 3);
  platform.WriteText("A\xC4\xDF\xE0");  // C4h and DFh repeat, 41h and E0h do not
  DisplayFrame frame;
  RenderDisplay(machine, LastDotFont(), frame);
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  const uint32_t white = 0xFFFFFF;
  const int y = 2 * 16 + 5;
  const bool repeats[] = {false, true, true, false};
  for (int cell = 0; cell < 4; ++cell) {
    EXPECT_EQ(Pixel(frame, cell * 9 + 7, y), white) << cell;
    EXPECT_EQ(Pixel(frame, cell * 9 + 8, y) == white, repeats[cell]) << cell;
    EXPECT_EQ(Pixel(frame, cell * 9 + 6, y), 0u) << cell;
  }
}

TEST(DisplayRender, FortyColumnsDrawDoubleWidthAndTheCursorItsLines) {
  machine::Machine machine;
  platform::Platform platform(machine);
  platform.BiosSetVideoMode(0x01);
  platform.SetTextColor(14);
  platform.WriteText("B");  // cursor now at column 2, row 1
  DisplayFrame frame;
  RenderDisplay(machine, LastDotFont(), frame);
  const uint32_t yellow = 0xFFFF55;
  EXPECT_EQ(Pixel(frame, 14, 4), yellow);
  EXPECT_EQ(Pixel(frame, 15, 4), yellow);
  EXPECT_EQ(Pixel(frame, 13, 4), 0u);
  // The underline cursor (06h-07h) shows on lines 13 and 14 of the cell, in the cell's colour.
  EXPECT_EQ(Pixel(frame, 18, 13), 0xAAAAAAu);
  EXPECT_EQ(Pixel(frame, 18, 14), 0xAAAAAAu);
  EXPECT_EQ(Pixel(frame, 18, 12), 0u);
  EXPECT_EQ(Pixel(frame, 18, 15), 0u);
}

TEST(DisplayRender, CursorAndBlinkingTextFollowTheGivenTime) {
  machine::Machine machine;
  platform::Platform platform(machine);
  platform.SetTextColor(15 + 128);  // blinking white
  platform.MoveCursor(1, 1);
  platform.WriteText("A");  // cursor now at column 2, row 1
  constexpr machine::TimeNs kFrame = machine::kNsPerSecond / 70;
  struct Case {
    int frame;
    bool cursor, text;  // the cursor toggles every 8 frames, blinking text every 16
  };
  const Case cases[] = {{0, true, true},
                        {7, true, true},
                        {8, false, true},
                        {16, true, false},
                        {31, false, false},
                        {32, true, true},
                        {70 * 3600 + 8, false, true}};
  for (const Case& c : cases) {
    DisplayFrame frame;
    RenderDisplay(machine, LastDotFont(), frame, c.frame * kFrame + kFrame / 2);
    EXPECT_EQ(Pixel(frame, 9 + 3, 13) != 0u, c.cursor) << c.frame;
    EXPECT_EQ(Pixel(frame, 7, 4) != 0u, c.text) << c.frame;
  }
}

TEST(DisplayRender, GraphicsModeIs320By200ThroughTheDac) {
  machine::Machine machine;
  machine.BiosServices().SetVideoMode(0x13);
  machine.Memory().Write8(0xA0000 + 199 * 320 + 319, 15);
  DisplayFrame frame;
  RenderDisplay(machine, LastDotFont(), frame);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  EXPECT_EQ(Pixel(frame, 319, 199), 0xFFFFFFu);
  EXPECT_EQ(Pixel(frame, 0, 0), 0u);
}

TEST(PsfFont, TheConsoleFontLoadsInCodePageOrderAndBadBytesAreRefused) {
  if (std::filesystem::exists(kDefaultFontPath)) {
    const std::optional<TextFont> font = LoadPsfFont(kDefaultFontPath);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->glyphs[' '], (std::array<uint8_t, 16>{}));
    EXPECT_NE(font->glyphs['A'], (std::array<uint8_t, 16>{}));
    EXPECT_EQ(font->glyphs[0xDB][8], 0xFF);  // the full block
  }
  EXPECT_FALSE(LoadPsfFont("/nonexistent/font.psf.gz"));
  EXPECT_FALSE(ParsePsfFont(""));
  EXPECT_FALSE(ParsePsfFont(std::string("\x36\x04\x00\x10", 4)));                            // glyphs missing
  EXPECT_FALSE(ParsePsfFont(std::string("\x36\x04\x00\x08", 4) + std::string(2048, '\0')));  // 8x8
  std::string table = std::string("\x36\x04\x02\x10", 4) + std::string(4096, '\x11');
  table += std::string("\x41\x00", 2);  // a table cut short inside the first glyph's entry
  EXPECT_TRUE(ParsePsfFont(table));
}

}  // namespace
}  // namespace zorvan::frontend
