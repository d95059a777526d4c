#include "hosts/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "hosts/key_script.h"
#include "machine/host.h"

namespace zorvan::frontend {

namespace {

constexpr machine::TimeNs kFrameNs = machine::kNsPerSecond / 70;
// What the terminal is sent at most, on average: a picture that changes everywhere (the plasma)
// is drawn less often than every VGA frame so that the show stays smooth over a remote link.
constexpr int64_t kBytesPerSecond = 512 * 1024;
// A terminal tells when a key goes down, never when it comes up: it is held this long.
constexpr machine::TimeNs kHoldNs = 100 * machine::kNsPerMs;
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kControlC = 0x03;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The key a byte from the terminal stands for.
std::optional<KeyName> KeyOfByte(uint8_t byte) {
  switch (byte) {
    case kEscape:
      return LookUpKey("esc");
    case '\r':
    case '\n':
      return LookUpKey("enter");
    case ' ':
      return LookUpKey("space");
    default:
      return LookUpKey(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  }
}

}  // namespace

TerminalHost::TerminalHost(machine::Machine& machine, HostOptions options, std::ostream& errors, int inputFd,
                           int outputFd, TerminalColors colors)
    : FrontendHost(machine, std::move(options), errors),
      machine_(machine),
      inputFd_(inputFd),
      outputFd_(outputFd),
      screen_(colors),
      pacer_(machine.Now()),
      nextFrameNs_(machine.Now()) {
  // The ending signals are taken from a descriptor between two frames, so the terminal is given
  // back by this host's destructor, never from inside a signal handler. Threads started later
  // (the sound device's) inherit the mask.
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : kEndingSignals) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, &savedSignalMask_);
  signalFd_ = signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC);
  if (tcgetattr(inputFd_, &savedModes_) == 0) {
    termios raw = savedModes_;
    // Bytes as they are typed, unechoed; Ctrl+C arrives as a byte too. Output is left cooked.
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    rawMode_ = tcsetattr(inputFd_, TCSAFLUSH, &raw) == 0;
  }
  Write(TerminalTakeOver());
  machine.AddScheduledDevice(*this);
}

TerminalHost::~TerminalHost() {
  // The screen the program left, however soon after the last picture it ended, stays on the
  // terminal as it would on the monitor.
  Draw(machine_.Now());
  Write(TerminalGiveBack(shownRows_));
  if (rawMode_) tcsetattr(inputFd_, TCSAFLUSH, &savedModes_);
  if (signalFd_ >= 0) close(signalFd_);
  pthread_sigmask(SIG_SETMASK, &savedSignalMask_, nullptr);
}

bool TerminalHost::WaitForInput(machine::Machine& machine) {
  // Frames and keys arrive as the clock runs; a millisecond at a time keeps keys prompt.
  machine.Advance(machine::kNsPerMs);
  return true;
}

TerminalSize TerminalHost::Size() const {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

void TerminalHost::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(outputFd_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone; the show goes on unseen
    done += static_cast<size_t>(written);
  }
  bytesWritten_ += static_cast<int64_t>(done);
}

void TerminalHost::Press(uint8_t code, machine::TimeNs now) {
  machine_.Keyboard().PressKey(code);
  releases_.push_back({now + kHoldNs, code});
}

void TerminalHost::ReadKeys(machine::TimeNs now) {
  for (auto release = releases_.begin(); release != releases_.end();) {
    if (release->atNs > now) {
      ++release;
      continue;
    }
    machine_.Keyboard().ReleaseKey(release->code);
    release = releases_.erase(release);
  }
  pollfd ready{inputFd_, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN)) return;
  uint8_t bytes[64];
  const ssize_t count = read(inputFd_, bytes, sizeof bytes);
  for (ssize_t i = 0; i < count; ++i) {
    if (bytes[i] == kControlC) throw machine::ProgramExit{128 + SIGINT};
    // An escape sequence (a cursor or function key) arrives in one piece: skipped whole. A lone
    // Escape byte is the Escape key.
    if (bytes[i] == kEscape && i + 1 < count && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
      i += 2;
      while (i < count && !(bytes[i] >= 0x40 && bytes[i] <= 0x7E)) ++i;
      continue;
    }
    const std::optional<KeyName> key = KeyOfByte(bytes[i]);
    if (!key) continue;
    if (key->shifted) Press(kLeftShift, now);
    Press(key->code, now);
  }
}

void TerminalHost::TakeSignals() {
  if (signalFd_ < 0) return;
  signalfd_siginfo info{};
  if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    throw machine::ProgramExit{128 + static_cast<int>(info.ssi_signo)};
  }
}

void TerminalHost::Draw(machine::TimeNs now) {
  const TerminalSize size = Size();
  shownRows_ = size.rows;
  out_.clear();
  screen_.Update(TerminalCells(machine_, size, now), size, out_);
  Write(out_);
  nextDrawNs_ = now + static_cast<machine::TimeNs>(out_.size()) * machine::kNsPerSecond / kBytesPerSecond;
}

void TerminalHost::AdvanceTo(machine::TimeNs now) {
  if (now < nextFrameNs_) return;
  nextFrameNs_ = std::max(nextFrameNs_ + kFrameNs, now - now % kFrameNs + kFrameNs);
  TakeSignals();
  ReadKeys(now);
  if (now >= nextDrawNs_) Draw(now);
  pacer_.Pace(now);
}

}  // namespace zorvan::frontend
