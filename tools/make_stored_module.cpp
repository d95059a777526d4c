// Composes the song the intro carries and writes it as an Extended Module: as a C++ source that
// puts the bytes into the program image, and, on request, as the .xm file itself for listening.
//   make_stored_module [--cpp OUTPUT.cpp] [--xm OUTPUT.xm]
//
// Everything is made here, from nothing but arithmetic and one fixed noise seed, so every run
// gives the same bytes.
//
// The sounds (tools/stored_module/instruments.cpp), sixteen instruments of one sample each and
// five empty ones. The drums are one-shot 8-bit hits, synthesised at 33,452 Hz (the crash and the
// tom at half that, the riser at 8,363 Hz) with relative notes that make C-4 play them there: the kick a sine sweeping from 182 Hz down to 47 Hz with a noise
// click, the snare two decaying tones under high-passed noise, the clap four noise bursts and a
// tail through a band-pass, the hats and the crash high-passed noise over six detuned squares,
// a sine-sweep tom, a rim click, and a band-passed noise riser. Every pitched sound is tuned so
// that C-4 is about 261 Hz: the bass is sixteen 8-bit saw cycles losing their brightness with the
// last four looped (a pluck); the pad is a 16-bit loop of three detuned band-limited saws and an
// octave, exactly one beat of the detuning long, with a slow volume envelope that sustains, a
// looping panning envelope, fade-out and a swept auto-vibrato; the stab is a 16-bit one-shot
// power chord of detuned saws that lose their edge, with a panning envelope that sustains; the
// bell is one cycle of FM with a decaying envelope; the glass is an organ cycle with a looping
// volume envelope and auto-vibrato; the pulse lead is 128 8-bit cycles whose pulse width swings
// from a half to a tenth and back; the saw lead three detuned saws and a sub-octave.
//
// The song (tools/stored_module/song.cpp): speed 3 and 146 BPM, so eight rows make a beat and
// each 64-row pattern is two bars of 4/4 in A minor; eight channels for kick and toms, snare,
// clap and crash, hats, bass, the pad's low voice, a colour voice (the pad's high voice, bell
// arpeggios or stabs), the lead, and an echo of the lead a dotted eighth later, quieter and
// placed to the left. Pattern 0 is the introduction (pads gliding from Am to F by tone
// portamento, a sub bass, the glass motif and its echo, no drums); pattern 1 brings the drums
// and the theme in at order 3, the point the show waits for; 3 is a broken-beat middle in Dm and
// E7 with bell arpeggios and chopped stabs; 2 builds on E with a snare roll ending in a
// retrigger, a bass rising by portamento, pads swelling by the volume column and the riser; 4 is
// the main groove with the saw lead's riff; 5 a breakdown with a snare and tom run; 6 the hook
// over Am-F-C-G; 7 its answer through G and E; 8 a half-time interlude that quotes the glass
// motif while the pads fade by volume slide; 9 a coda whose lead falls away by portamento before
// a pattern break returns to the start. Melodies are written one token per sixteenth note
// (tools/stored_module/pattern_writer.h); notes held a beat or longer get vibrato.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "stored_module/song.h"
#include "stored_module/xm_file.h"

namespace {

using zorvan::song_maker::Bytes;

// The bytes as a constant array behind StoredModule().
std::string CppSource(const Bytes& bytes) {
  std::string text =
      "// Written by make_stored_module: the composed song, byte for byte.\n"
      "#include \"intro/stored_module.h\"\n\n"
      "namespace zorvan::intro {\nnamespace {\n\n"
      "constexpr uint8_t kStoredModule[" +
      std::to_string(bytes.size()) + "] = {\n";
  for (size_t k = 0; k < bytes.size(); ++k) {
    text += std::to_string(bytes[k]);
    text += k + 1 == bytes.size() ? "\n" : (k % 24 == 23 ? ",\n" : ",");
  }
  text +=
      "};\n\n}  // namespace\n\nstd::span<const uint8_t> StoredModule() { return kStoredModule; }\n\n"
      "}  // namespace zorvan::intro\n";
  return text;
}

bool WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  file.close();
  if (!file) std::fprintf(stderr, "make_stored_module: cannot write %s\n", path.string().c_str());
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cppPath, xmPath;
  for (int k = 1; k < argc; ++k) {
    const std::string_view option = argv[k];
    if (k + 1 < argc && option == "--cpp") {
      cppPath = argv[++k];
    } else if (k + 1 < argc && option == "--xm") {
      xmPath = argv[++k];
    } else {
      std::fprintf(stderr, "usage: make_stored_module [--cpp OUTPUT.cpp] [--xm OUTPUT.xm]\n");
      return 2;
    }
  }
  const Bytes bytes = zorvan::song_maker::WriteXm(zorvan::song_maker::ComposeSong());
  bool written = true;
  if (!cppPath.empty()) written = WriteFile(cppPath, CppSource(bytes)) && written;
  if (!xmPath.empty())
    written =
        WriteFile(xmPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) &&
        written;
  return written ? 0 : 1;
}
