#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/machine_config.h"

namespace CLI {
class App;
}

namespace zorvan::frontend {

// Where the emulated wavetable card sits, as chosen on a command line. Unset fields keep the
// machine's defaults (240h, DMA 1, IRQ 7, 1024 KB).
struct CardOptions {
  std::optional<uint16_t> port;      // 210h..260h in steps of 10h
  std::optional<uint8_t> dma;        // 0 (none), 1, 3, 5, 6 or 7
  std::optional<uint8_t> irq;        // 0 (none), 2, 3, 5, 7, 11, 12 or 15
  std::optional<uint32_t> memoryKb;  // 256, 512, 768 or 1024

  bool Any() const { return port || dma || irq || memoryKb; }
};

// Adds --gus-port, --gus-dma, --gus-irq and --gus-memory to `app`; values the card cannot take
// are refused with a message naming the option.
void AddCardOptions(CLI::App& app, CardOptions& options);

// Puts the chosen settings into `config`. The machine's ULTRASND is then derived from the card
// (240,1,1,7,7 style), so the environment always tells the program where the card is.
void ApplyCardOptions(const CardOptions& options, machine::MachineConfig& config);

// Parses a base port written in hex ("240", "240h" or "0x240"); nothing for other text or for a
// port the card cannot be jumpered to.
std::optional<uint16_t> ParseCardPort(const std::string& text);

}  // namespace zorvan::frontend
