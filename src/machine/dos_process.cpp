#include "machine/dos_process.h"

#include <cctype>
#include <cstdio>

#include "machine/machine.h"

namespace zorvan::machine {

namespace {

constexpr uint32_t kEnvironmentBytes = ProgramLayout::kEnvironmentParagraphs * 16u;

uint32_t Linear(uint16_t segment, uint16_t offset) { return (uint32_t{segment} << 4) + offset; }

// The program's name as the shell found it: the first word of the command line, upper case.
std::string ProgramName(std::string_view commandLine) {
  std::string name;
  for (char c : commandLine) {
    if (c == ' ') {
      if (name.empty()) continue;
      break;
    }
    if (static_cast<unsigned char>(c) < 0x21 || c == '\\' || c == ':') continue;
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name.empty() ? std::string("ZORVAN") : name.substr(0, 8);
}

}  // namespace

std::string UltrasndValue(const MachineConfig& config) {
  if (!config.ultrasnd.empty()) return config.ultrasnd;
  char text[32];
  std::snprintf(text, sizeof text, "%X,%u,%u,%u,%u", unsigned{config.gusPort}, unsigned{config.gusDma},
                unsigned{config.gusDma}, unsigned{config.gusIrq}, unsigned{config.gusIrq});
  return text;
}

DosProcess::DosProcess(Machine& machine) : machine_(machine) {
  BuildEnvironment();
  BuildPrefix();
  ShowPromptLine();
}

void DosProcess::BuildEnvironment() {
  std::string block;
  const auto add = [&block](std::string_view entry) {
    // Everything must fit with the two closing zeros, the count word and the program path.
    if (block.size() + entry.size() + 1 + 24 <= kEnvironmentBytes) {
      block.append(entry);
      block.push_back('\0');
    }
  };
  add("COMSPEC=C:\\COMMAND.COM");
  add("PATH=C:\\DOS");
  add("PROMPT=$P$G");
  if (machine_.Config().ultrasndPresent) {
    std::string entry = "ULTRASND=" + UltrasndValue(machine_.Config());
    for (char& c : entry) {
      if (c == '\0') c = ' ';
    }
    add(entry.substr(0, kEnvironmentBytes / 2));
  }
  block.push_back('\0');
  block.push_back('\x01');  // one string follows: the program's full path
  block.push_back('\0');
  block.append("C:\\" + ProgramName(machine_.Config().commandLine) + ".EXE");
  block.push_back('\0');
  AddressSpace& memory = machine_.Memory();
  const uint32_t base = Linear(machine_.DosMem().Program().environmentSegment, 0);
  memory.Fill(base, kEnvironmentBytes, 0);
  for (size_t i = 0; i < block.size() && i < kEnvironmentBytes; ++i) {
    memory.Write8(base + static_cast<uint32_t>(i), static_cast<uint8_t>(block[i]));
  }
}

void DosProcess::BuildPrefix() {
  AddressSpace& memory = machine_.Memory();
  const uint32_t psp = Linear(PrefixSegment(), 0);
  memory.Fill(psp, 0x100, 0);
  memory.Write8(psp + 0x00, 0xCD);  // INT 20h
  memory.Write8(psp + 0x01, 0x20);
  memory.Write16(psp + 0x02, ProgramLayout::kTopSegment);  // end of conventional memory
  memory.Write16(psp + 0x2C, machine_.DosMem().Program().environmentSegment);
  memory.Write8(psp + 0x80, 0);  // empty command tail
  memory.Write8(psp + 0x81, 0x0D);
}

void DosProcess::ShowPromptLine() {
  // The shell's prompt and the command as typed, then the line end that started the program.
  std::string line = "C:\\>" + machine_.Config().commandLine;
  if (line.size() > 79) line.resize(79);
  Bios& bios = machine_.BiosServices();
  for (char c : line) {
    const auto byte = static_cast<uint8_t>(c);
    bios.WriteTeletype(byte < 0x20 ? uint8_t{' '} : byte);
  }
  bios.WriteTeletype(0x0D);
  bios.WriteTeletype(0x0A);
}

uint16_t DosProcess::PrefixSegment() const { return machine_.DosMem().Program().prefixSegment; }

uint16_t DosProcess::EnvironmentSegment() const {
  return machine_.Memory().Read16(Linear(PrefixSegment(), 0x2C));
}

uint32_t DosProcess::HeapBytes() const { return ProgramLayout::kHeapBytes; }

std::optional<std::string> DosProcess::EnvironmentValue(std::string_view name) const {
  const AddressSpace& memory = machine_.Memory();
  const uint32_t base = Linear(EnvironmentSegment(), 0);
  std::string entry;
  for (uint32_t at = 0; at < 0x8000; ++at) {
    const char c = static_cast<char>(memory.Read8(base + at));
    if (c != '\0') {
      entry.push_back(c);
      continue;
    }
    if (entry.empty()) break;  // the double zero ends the variables
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
    entry.clear();
  }
  return std::nullopt;
}

}  // namespace zorvan::machine
