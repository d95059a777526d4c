#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "machine/address_space.h"
#include "machine/cpu.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace zorvan::platform {

using machine::FarPointer;
using machine::InterruptHandler;

using machine::ProgramExit;

// The run-time library's I/O error for a write that put fewer bytes than it was given (a full
// disk): DOS itself reports such a write as done with a short count.
inline constexpr uint16_t kDiskWriteError = 101;

// Exit code when the program waits for a key that will never come (a key script ran out).
inline constexpr int kNoMoreInputExitCode = 3;

// Result of a DOS call: carry clear (ok) with a value, or carry set with a DOS error code.
struct DosResult {
  bool ok = false;
  uint16_t value = 0;    // handle, segment, byte count... when ok
  uint16_t error = 0;    // DOS error code when not ok
  uint16_t largest = 0;  // allocate/resize failures: the largest block available, paragraphs
};

// The calls the system makes: ports, interrupts, BIOS, DOS and the run-time library's text
// console, over one emulated machine. Each group is implemented in a file of its own below
// platform/; the system's code sees nothing of the machine except through this class.
class Platform {
 public:
  explicit Platform(machine::Machine& machine) : machine_(machine) {}
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  machine::Machine& Machine() { return machine_; }

  // --- Ports, interrupts, memory (all here, straight to the machine) ----------------------
  uint8_t In8(uint16_t port) { return machine_.In8(port); }
  void Out8(uint16_t port, uint8_t value) { machine_.Out8(port, value); }
  uint16_t In16(uint16_t port) { return machine_.In16(port); }
  void Out16(uint16_t port, uint16_t value) { machine_.Out16(port, value); }
  void DisableInterrupts() { machine_.DisableInterrupts(); }
  void EnableInterrupts() { machine_.EnableInterrupts(); }
  InterruptHandler GetInterruptVector(uint8_t number) const { return machine_.Vector(number); }
  void SetInterruptVector(uint8_t number, InterruptHandler handler) {
    machine_.SetVector(number, std::move(handler));
  }
  machine::AddressSpace& Memory() { return machine_.Memory(); }
  // INT n with the registers the program loads; returns the registers as the handler left them.
  machine::Registers Interrupt(uint8_t number, machine::Registers registers) {
    machine_.CpuRegisters() = registers;
    machine_.CallInterrupt(number);
    return machine_.CpuRegisters();
  }
  // A far call to a driver's entry point, registers in and out as with Interrupt.
  machine::Registers FarCall(FarPointer entry, machine::Registers registers) {
    machine_.CpuRegisters() = registers;
    machine_.FarCall(entry);
    return machine_.CpuRegisters();
  }
  // Virtual time spent computing (the CPU speed model of the heavy loops).
  void ChargeNs(machine::TimeNs ns) { machine_.Advance(ns); }
  // Computing until the clock reads `atNs`; nothing passes when an interrupt taken meanwhile has
  // already carried the clock beyond it.
  void ChargeUntilNs(machine::TimeNs atNs) { machine_.Advance(atNs - machine_.Now()); }
  machine::TimeNs NowNs() const { return machine_.Now(); }

  // --- BIOS services (bios_services.cpp) ---------------------------------------------------
  void BiosSetVideoMode(uint8_t mode);                                      // INT 10h AH=00h
  void BiosSetCursorShape(uint8_t startLine, uint8_t endLine);              // INT 10h AH=01h
  void BiosSetCursorPosition(uint8_t page, uint8_t row, uint8_t column);    // AH=02h, 0-based
  void BiosGetCursorPosition(uint8_t page, uint8_t& row, uint8_t& column);  // AH=03h
  // AH=07h: scroll the window (rows top..bottom, columns left..right, 0-based) down by `lines`.
  void BiosScrollDown(uint8_t lines, uint8_t blankAttribute, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right);
  uint16_t BiosReadCharAttr(uint8_t page);  // AH=08h: attribute in the high byte
  uint16_t BiosReadKey();                   // INT 16h AH=00h: scan code high, character low
  uint8_t BiosVideoMode();                  // the byte at 0040:0049

  // --- Run-time library text console (text_console.cpp) ------------------------------------
  void SetTextColor(uint8_t color);
  void SetTextBackground(uint8_t color);
  void MoveCursor(int column, int row);  // 1-based
  int CursorColumn();
  int CursorRow();
  void WriteText(std::string_view text);  // code page 437 bytes
  void WriteChar(char c);
  void WriteNumber(int32_t n);
  void WriteLine(std::string_view text = {});
  void ClearScreen();
  void SelectTextMode80x25();
  void DelayMs(uint32_t ms);
  char ReadKeyChar();
  uint32_t RandomBelow(uint32_t n);
  void SeedRandomFromClock();
  // Lets a test script the random numbers: while a source is set, RandomBelow(n) returns what
  // it gives for n (held below n) and the generator stands still.
  void SetRandomSource(std::function<uint32_t(uint32_t)> source) { randomSource_ = std::move(source); }
  uint32_t MemoryAvailable();
  uint8_t TextAttribute() const { return console_.textAttribute; }

  // --- The program's end and run-time errors (runtime_errors.cpp) --------------------------
  [[noreturn]] void EndProgram(int code);
  // The run-time library's report of a failed file operation of the program itself: the message
  // on the text screen and on stderr, then the program ends.
  // The report reads "Runtime error 2: file not found (64_blob.raw)"; the exit code is the error
  // number (1 when it is 0 or above 255).
  [[noreturn]] void RuntimeIoError(uint16_t dosError, std::string_view fileName);
  // Runs once before a run-time error report ends the program (the music's clean-up).
  void SetIoErrorCleanup(std::function<void()> cleanup) { ioErrorCleanup_ = std::move(cleanup); }

  // --- Pacing and the frontend's view (text_console.cpp) -----------------------------------
  // Virtual time of the program's own work scaled by the machine's speed factor.
  machine::TimeNs PacedNs(machine::TimeNs ns) const;
  // What one Escape poll costs beyond its port read (the compare and the loop around it).
  machine::TimeNs EscapePollLoopNs() const;
  // An Escape poll of `port` just read `value` and `polls` more follow: those that could only
  // read it again (no key and no timer comes before they are done) pass their time at once.
  // Returns how many that were.
  int SkipIdleEscapePolls(uint16_t port, uint8_t value, int polls);
  // Tell the frontend that a scene starts / that the text screen is about to change wholesale.
  void SceneStarts(std::string_view name) { machine_.HostSide().SceneStarts(machine_, name); }
  void ScreenAboutToChange() { machine_.HostSide().ScreenAboutToChange(machine_); }

  // --- DOS files (dos_services.cpp) --------------------------------------------------------
  DosResult DosOpen(std::string_view name, uint8_t accessMode);                // 3Dh, value = handle
  DosResult DosCreate(std::string_view name);                                  // 3Ch, value = handle
  DosResult DosRead(uint16_t handle, FarPointer destination, uint16_t count);  // 3Fh
  // 3Fh into the program's own storage (state the system keeps in host structs).
  DosResult DosRead(uint16_t handle, std::span<uint8_t> destination);
  // 40h as the run-time library's check sees it: a short count fails with kDiskWriteError.
  DosResult DosWrite(uint16_t handle, FarPointer source, uint16_t count);
  DosResult DosSeek(uint16_t handle, uint32_t position, uint32_t& newPosition);  // 42h, from start
  DosResult DosClose(uint16_t handle);                                           // 3Eh
  DosResult DosDelete(std::string_view name);                                    // 41h

  // --- DOS memory and process (dos_services.cpp) -------------------------------------------
  DosResult DosAllocate(uint16_t paragraphs);                  // 48h, value = segment
  DosResult DosResize(uint16_t segment, uint16_t paragraphs);  // 4Ah
  DosResult DosFree(uint16_t segment);                         // 49h
  uint16_t PrefixSegment();                                    // the program's PSP
  uint16_t ProgramImageSegment();  // the program's code and data, right after its PSP

 private:
  // The run-time library's own state.
  struct ConsoleState {
    uint8_t textAttribute = 0x07;  // background * 16 + colour, blink in bit 7
    uint8_t pendingScanCode = 0;   // second half of an extended key for ReadKeyChar
    bool scanCodePending = false;
    uint32_t randomSeed = 0;
  };

  // Writes one character at the cursor with the current attribute, wrapping and scrolling.
  void ConsoleOutput(uint8_t character, int& column, int& row);
  int WindowColumns();
  int WindowRows();

  machine::Machine& machine_;
  ConsoleState console_;
  std::function<void()> ioErrorCleanup_;
  std::function<uint32_t(uint32_t)> randomSource_;
};

}  // namespace zorvan::platform
