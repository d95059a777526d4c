#include "hosts/card_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace zorvan::frontend {

namespace {

// What the card's latches can route; 0 means none (upload by the processor, playback on the PC
// timer).
constexpr std::array<unsigned, 6> kDmaChannels = {0, 1, 3, 5, 6, 7};
constexpr std::array<unsigned, 8> kIrqLines = {0, 2, 3, 5, 7, 11, 12, 15};
constexpr std::array<unsigned, 4> kMemorySizesKb = {256, 512, 768, 1024};

template <size_t N>
std::string Listed(const std::array<unsigned, N>& values) {
  std::string text;
  for (unsigned value : values) text += (text.empty() ? "" : ", ") + std::to_string(value);
  return text;
}

template <size_t N>
CLI::Validator OneOf(const std::array<unsigned, N>& values) {
  return CLI::Validator(
      [values](std::string& text) -> std::string {
        unsigned value = 0;
        if (!CLI::detail::lexical_cast(text, value) ||
            std::find(values.begin(), values.end(), value) == values.end()) {
          return "must be one of " + Listed(values);
        }
        return {};
      },
      "{" + Listed(values) + "}");
}

}  // namespace

std::optional<uint16_t> ParseCardPort(const std::string& text) {
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.remove_prefix(2);
  if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H')) digits.remove_suffix(1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value < 0x210 || value > 0x260 || (value & 0xF) != 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

void AddCardOptions(CLI::App& app, CardOptions& options) {
  app.add_option_function<std::string>(
         "--gus-port",
         [&options](const std::string& text) {
           options.port = ParseCardPort(text);
           if (!options.port) {
             throw CLI::ValidationError("--gus-port",
                                        "'" + text + "' is not 210, 220, 230, 240, 250 or 260 (hex)");
           }
         },
         "Base port of the wavetable card, hex: 210 to 260 (default 240)")
      ->type_name("HEX");
  app.add_option_function<unsigned>(
         "--gus-dma", [&options](unsigned value) { options.dma = static_cast<uint8_t>(value); },
         "DMA channel of the card, 0 for none (default 1)")
      ->check(OneOf(kDmaChannels));
  app.add_option_function<unsigned>(
         "--gus-irq", [&options](unsigned value) { options.irq = static_cast<uint8_t>(value); },
         "Interrupt line of the card, 0 for none: the music then runs on the PC timer (default 7)")
      ->check(OneOf(kIrqLines));
  app.add_option_function<unsigned>(
         "--gus-memory", [&options](unsigned value) { options.memoryKb = value; },
         "Memory installed on the card in KB (default 1024)")
      ->check(OneOf(kMemorySizesKb));
}

void ApplyCardOptions(const CardOptions& options, machine::MachineConfig& config) {
  if (options.port) config.gusPort = *options.port;
  if (options.dma) config.gusDma = *options.dma;
  if (options.irq) config.gusIrq = *options.irq;
  if (options.memoryKb) config.gusDramKb = *options.memoryKb;
  if (options.Any()) {
    config.ultrasnd.clear();
    config.ultrasndPresent = true;
  }
}

}  // namespace zorvan::frontend
