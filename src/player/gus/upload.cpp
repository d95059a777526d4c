#include <algorithm>
#include <array>

#include "player/gus/card_io.h"
#include "player/gus/card_memory.h"

namespace zorvan::player {

namespace {

// The ISA DMA controller's ports for one channel: the first controller serves channels 0-3 with
// byte transfers, the second channels 4-7 with word transfers.
struct DmaChannelPorts {
  uint16_t address;
  uint16_t count;
  uint16_t page;
  uint16_t status;
  uint16_t singleMask;
  uint16_t mode;
  uint16_t clearFlipFlop;
};

constexpr std::array<uint16_t, 8> kAddressPort = {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC};
constexpr std::array<uint16_t, 8> kCountPort = {0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE};
constexpr std::array<uint16_t, 8> kPagePort = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

constexpr DmaChannelPorts PortsOf(unsigned channel) {
  const bool second = channel >= 4;
  return {kAddressPort[channel],
          kCountPort[channel],
          kPagePort[channel],
          static_cast<uint16_t>(second ? 0xD0 : 0x08),
          static_cast<uint16_t>(second ? 0xD4 : 0x0A),
          static_cast<uint16_t>(second ? 0xD6 : 0x0B),
          static_cast<uint16_t>(second ? 0xD8 : 0x0C)};
}

// Single transfer, address increment, memory to device, no auto-initialise.
constexpr uint8_t kModeMemoryToDevice = 0x48;
// Card DMA control: bit 0 start, bit 2 16-bit channel, bit 5 terminal-count interrupt,
// bit 6 16-bit data, bit 7 invert the top bit of each sample.
constexpr uint8_t kCardDmaStart = 0x21;
constexpr uint8_t kCardDmaWideData = 0x40;
constexpr uint8_t kCardDmaInvert = 0x80;
constexpr int kPrimingTransfers = 4;
// Status reads before a transfer counts as lost. At one ISA access each that is about a second,
// ten times what 64 KB take; a channel that never finishes is one the card does not drive.
constexpr uint32_t kTerminalCountPolls = 1'000'000;
// One transfer moves fewer than 65536 bytes, so a full buffer goes in two. The card takes a DMA
// start only in 16-byte units (32 on a word channel): the second part must begin on such a
// boundary or it lands early, over the end of the first.
constexpr uint32_t kMaxDmaBlock = 0xFFFE;
constexpr uint32_t kFullBufferFirstPart = 0xFFE0;

uint32_t UploadBuffer() { return uint32_t{kScratchSegment} << 4; }

unsigned DmaChannel(const Player& player) { return player.gus.Config.dma & 7u; }

// Programs one channel of the controller for a memory-to-device transfer.
void ProgramController(Player& player, unsigned channel, uint16_t addressRegister, uint16_t countRegister,
                       uint8_t page) {
  platform::Platform& io = player.platform;
  const DmaChannelPorts ports = PortsOf(channel);
  io.Out8(ports.singleMask, static_cast<uint8_t>(channel | 4));  // masked while programmed
  io.Out8(ports.clearFlipFlop, 0);
  io.Out8(ports.mode, static_cast<uint8_t>(kModeMemoryToDevice | (channel & 3)));
  io.Out8(ports.address, static_cast<uint8_t>(addressRegister));
  io.Out8(ports.address, static_cast<uint8_t>(addressRegister >> 8));
  io.Out8(ports.count, static_cast<uint8_t>(countRegister));
  io.Out8(ports.count, static_cast<uint8_t>(countRegister >> 8));
  io.Out8(ports.page, page);
  io.Out8(ports.singleMask, static_cast<uint8_t>(channel & 3));
}

// Polls the controller's status until the channel's terminal-count bit shows.
bool WaitForTerminalCount(Player& player, unsigned channel) {
  const DmaChannelPorts ports = PortsOf(channel);
  const uint8_t bit = static_cast<uint8_t>(1u << (channel & 3));
  for (uint32_t poll = 0; poll < kTerminalCountPolls; ++poll) {
    if ((player.platform.In8(ports.status) & bit) != 0) return true;
  }
  // Lost: take the channel and the card's DMA engine off again.
  player.platform.Out8(ports.singleMask, static_cast<uint8_t>(channel | 4));
  WriteRegister8(player, card_reg::kDmaControl, 0);
  return false;
}

// Reads that clear the card's pending DMA and interrupt conditions.
void AcknowledgeCard(Player& player) {
  ReadRegister8(player, card_reg::kDmaControl);
  CardIn8(player, card_port::kIrqStatus);
}

uint8_t CardDmaControl(unsigned channel) { return static_cast<uint8_t>((channel & 4) | kCardDmaStart); }

// Four tiny transfers the card needs after a reset before its first real one. Returns false when
// one of them never finishes.
bool PrimeDma(Player& player) {
  const unsigned channel = DmaChannel(player);
  bool finished = true;
  player.platform.DisableInterrupts();
  for (int i = 0; i < kPrimingTransfers && finished; ++i) {
    AcknowledgeCard(player);
    ProgramController(player, channel, 0, 1, 0);
    WriteRegister16(player, card_reg::kDmaStart, 0);
    WriteRegister8(player, card_reg::kDmaControl, CardDmaControl(channel));
    finished = WaitForTerminalCount(player, channel);
    AcknowledgeCard(player);
  }
  player.platform.EnableInterrupts();
  return finished;
}

// Byte by byte from the buffer's start. `invertMask` is flipped into every byte, or with
// `wideSamples` only into the high byte of each 16-bit sample.
void WriteBufferBytes(Player& player, uint32_t address, uint32_t count, uint8_t invertMask,
                      bool wideSamples) {
  const AddressSpace& memory = player.platform.Memory();
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t flip = (!wideSamples || (k & 1) != 0) ? invertMask : 0;
    WriteCardByte(player, address + k, static_cast<uint8_t>(memory.Read8(UploadBuffer() + k) ^ flip));
  }
}

void MoveToBufferStart(Player& player, uint32_t from, uint32_t count) {
  AddressSpace& memory = player.platform.Memory();
  for (uint32_t k = 0; k < count; ++k)
    memory.Write8(UploadBuffer() + k, memory.Read8(UploadBuffer() + from + k));
}

// One block from the buffer's start, by DMA while the load still uses it.
void SendBlock(Player& player, uint32_t address, uint32_t count, bool wide, bool invert) {
  if (player.gus.UseDma != 0) {
    DmaBlockTransfer(player, address, count, wide, invert);
  } else {
    WriteBufferBytes(player, address, count, invert ? 0x80 : 0, wide);
  }
}

// A block that would cross into the next bank goes in two transfers; the part for the next bank
// is moved to the buffer's start first.
void SendSplitAtBank(Player& player, uint32_t address, uint32_t count, bool wide, bool invert) {
  const uint32_t inBank = address % kCardBankBytes;
  if (inBank + count <= kCardBankBytes) {
    SendBlock(player, address, count, wide, invert);
    return;
  }
  const uint32_t first = kCardBankBytes - inBank;
  SendBlock(player, address, first, wide, invert);
  MoveToBufferStart(player, first, count - first);
  SendBlock(player, address + first, count - first, wide, invert);
}

}  // namespace

bool DmaBlockTransfer(Player& player, uint32_t address, uint32_t count, bool wide, bool invert) {
  const unsigned channel = DmaChannel(player);
  const bool wordChannel = channel >= 4;
  count = std::min(count, kMaxDmaBlock);
  if (count == 0) return true;
  if (wordChannel && count < 2) count = 2;
  const uint32_t physical = UploadBuffer();

  player.platform.DisableInterrupts();
  AcknowledgeCard(player);
  const uint32_t addressRegister = wordChannel ? (physical >> 1) : physical;
  const uint32_t countRegister = wordChannel ? count / 2 - 1 : count - 1;
  ProgramController(player, channel, static_cast<uint16_t>(addressRegister),
                    static_cast<uint16_t>(countRegister), static_cast<uint8_t>(physical >> 16));
  // The card counts its DMA start in 16-byte units; on a word channel the offset within the bank
  // is in words.
  const uint32_t cardAddress = wordChannel ? (address & 0xC0000) | ((address & 0x3FFFF) >> 1) : address;
  WriteRegister16(player, card_reg::kDmaStart, static_cast<uint16_t>(cardAddress >> 4));
  uint8_t control = CardDmaControl(channel);
  if (invert) control |= kCardDmaInvert;
  if (wide) control |= kCardDmaWideData;
  WriteRegister8(player, card_reg::kDmaControl, control);
  const bool finished = WaitForTerminalCount(player, channel);
  AcknowledgeCard(player);
  player.platform.EnableInterrupts();

  if (!finished) {
    player.gus.UseDma = 0;
    WriteBufferBytes(player, address, count, invert ? 0x80 : 0, wide);
  }
  return finished;
}

void UploadSample(Player& player, uint32_t address, uint16_t count, bool wide, bool invert) {
  // Past the end of card memory the card would wrap onto the first samples.
  if (address >= kCardMemoryBytes || player.gus.Config.port == 0) return;
  const uint32_t room = kCardMemoryBytes - address;
  const uint32_t bytes = count == 0 ? 0x10000 : count;
  GusState& gus = player.gus;
  // Only channels 1..7 exist for the card.
  if (gus.Config.dma == 0 || gus.Config.dma > 7) gus.UseDma = 0;
  if (gus.UseDma != 0 && gus.DmaPrimed == 0) {
    gus.DmaPrimed = 1;
    if (!PrimeDma(player)) gus.UseDma = 0;
  }
  if (gus.UseDma == 0) {
    // The top bit of each sample, as the card's DMA engine flips it: every byte of 8-bit data,
    // the high byte of each 16-bit sample.
    WriteBufferBytes(player, address, std::min(bytes, room), invert ? 0x80 : 0, wide);
    return;
  }

  const uint32_t even = std::min((bytes + 1) & ~1u, room);
  if (even < 0x10000) {
    SendSplitAtBank(player, address, even, wide, invert);
    return;
  }
  // 65536 bytes: all but the last 32, then those 32 from the buffer's start.
  SendSplitAtBank(player, address, kFullBufferFirstPart, wide, invert);
  MoveToBufferStart(player, kFullBufferFirstPart, even - kFullBufferFirstPart);
  SendSplitAtBank(player, address + kFullBufferFirstPart, even - kFullBufferFirstPart, wide, invert);
}

}  // namespace zorvan::player
