#include "hosts/screen_dump.h"

#include <cstdio>
#include <fstream>

#include "hosts/frame_recorder.h"
#include "hosts/png_writer.h"
#include "media/cp437.h"
#include "media/graphics_render.h"

namespace zorvan::frontend {

std::string TextScreenDump(machine::Machine& machine) {
  machine::Bios& bios = machine.BiosServices();
  const machine::CursorPosition cursor = bios.GetCursorPosition(0);
  const int rows = bios.Rows();
  const int columns = bios.Columns();
  char header[96];
  std::snprintf(header, sizeof header, "time %s s, mode %02Xh, cursor %d,%d\n",
                VirtualTimeText(machine.Now()).c_str(), unsigned{bios.VideoMode()}, cursor.column + 1,
                cursor.row + 1);
  std::string out = header;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      AppendUtf8(out, Cp437ToUnicode(machine.Memory().Read8(bios.TextCellAddress(row, column))));
    }
    out.push_back('\n');
  }
  out += "attrs:\n";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02X",
                    unsigned{machine.Memory().Read8(bios.TextCellAddress(row, column) + 1)});
      if (column > 0) out.push_back(' ');
      out += hex;
    }
    out.push_back('\n');
  }
  return out;
}

bool ScreenDumper::DumpIfText(machine::Machine& machine) {
  if (!machine.Video().Mode().text) return true;
  char name[24];
  std::snprintf(name, sizeof name, "/%04d.txt", count_ + 1);
  const std::string path = directory_ + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << TextScreenDump(machine);
  file.close();
  if (!file) {
    if (failedPath_.empty()) failedPath_ = path;
    return false;
  }
  ++count_;
  return true;
}

bool ScreenDumper::DumpBeforeModeSwitch(machine::Machine& machine) {
  if (machine.Video().Mode().text) return DumpIfText(machine);
  char name[24];
  std::snprintf(name, sizeof name, "/%04d.png", count_ + 1);
  const std::string path = directory_ + name;
  const RgbImage image = RenderGraphicsScreen(
      machine.Memory().View(kGraphicsMemory, kGraphicsWidth * kGraphicsHeight), machine.Dac().PaletteRgb());
  const std::pair<std::string, std::string> texts[] = {{"virtual-time", VirtualTimeText(machine.Now())}};
  if (!WritePng(path, image, texts)) {
    if (failedPath_.empty()) failedPath_ = path;
    return false;
  }
  ++count_;
  return true;
}

}  // namespace zorvan::frontend
