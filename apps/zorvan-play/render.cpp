#include "render.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>
#include <vector>

#include "hosts/audio_file.h"
#include "hosts/stop_signals.h"
#include "output_file.h"
#include "render_pass.h"
#include "source.h"

namespace zorvan::play {
namespace {

// A WAV's sizes are 32-bit: a render that would pass this is written as RF64.
constexpr double kWavLimitBytes = 4294967295.0 - 1024;

// A terminal sees nothing of a render that takes less work than this.
constexpr double kQuietRenderSeconds = 2;
constexpr double kRedrawSeconds = 0.25;

// The progress on stderr. On a terminal one line, rewritten in place, once the render has taken
// more than 2 s: the position, the share done and the speed in times real time. Elsewhere a line
// when the order changes, so logs stay short.
class Progress {
 public:
  explicit Progress(double totalSeconds) : total_(totalSeconds), terminal_(isatty(2) != 0) {}

  void Show(double seconds, unsigned order, unsigned songLength, unsigned row) {
    if (terminal_) {
      last_ = {seconds, order, songLength, row};
      if (Wall() >= kQuietRenderSeconds && Wall() >= shownAt_ + kRedrawSeconds) Draw();
    } else if (order != lastOrder_) {
      lastOrder_ = order;
      std::fprintf(stderr, "order %u/%u at %.3f s\n", order, songLength, seconds);
    }
  }
  // The line once more as the render ended with `seconds` written, when it was shown.
  void Finish(double seconds) {
    if (shownAt_ == 0) return;
    last_.seconds = seconds;
    Draw();
    std::fputc('\n', stderr);
  }

 private:
  struct Position {
    double seconds = 0;
    unsigned order = 0, songLength = 0, row = 0;
  };
  double Wall() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }
  void Draw() {
    shownAt_ = Wall();
    const double percent = total_ > 0 ? std::min(100.0, 100 * last_.seconds / total_) : 100;
    std::fprintf(stderr, "\rorder %3u/%-3u row %3u  %3.0f%%  %.0f of %.0f s  %.1f times real time\x1b[K",
                 last_.order, last_.songLength, last_.row, std::floor(percent), last_.seconds, total_,
                 last_.seconds / shownAt_);
  }

  double total_;
  bool terminal_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  double shownAt_ = 0;  // wall seconds when the line was last drawn; 0 before
  Position last_;
  unsigned lastOrder_ = ~0u;
};

frontend::AudioFileFormat FormatForLength(frontend::AudioFileFormat format, double seconds, double rateHz) {
  const double bytes = seconds * rateHz * 4;
  return format == frontend::AudioFileFormat::kWav && bytes > kWavLimitBytes
             ? frontend::AudioFileFormat::kRf64
             : format;
}

std::string CannotWrite(const std::string& output, const std::string& cause) {
  return (output == "-" ? std::string("standard output") : output) + ": cannot be written: " + cause;
}

// The file each module of a batch renders to, DIR/NAME.FORMAT. Two modules of one name in
// different folders would write one file: the later ones are refused in their `outcomes`.
std::vector<std::string> BatchOutputs(const PlayOptions& options, std::vector<RenderOutcome>& outcomes) {
  std::vector<std::string> outputs;
  for (const std::string& file : options.files) {
    const std::filesystem::path name = std::filesystem::path(file).stem();
    outputs.push_back((std::filesystem::path(options.outputDir) / name).string() + "." + options.format);
  }
  std::set<std::string> taken;
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (!taken.insert(outputs[i]).second) {
      outcomes[i].error = options.files[i] + ": " + outputs[i] + " is another module's output";
    }
  }
  return outputs;
}

// Each failed render of a batch on stderr and their count; a render stopped before it began did
// not fail.
unsigned ReportFailures(const std::vector<RenderOutcome>& outcomes) {
  unsigned failed = 0;
  for (const RenderOutcome& outcome : outcomes) {
    if (!outcome.ok && !outcome.error.empty()) {
      std::cerr << kProgramName << ": failed: " << outcome.error << '\n';
      ++failed;
    }
  }
  if (failed > 0)
    std::cerr << kProgramName << ": " << failed << " of " << outcomes.size() << " files failed\n";
  return failed;
}

}  // namespace

RenderOutcome RenderOne(const PlayOptions& options, const std::string& input, const std::string& output,
                        frontend::AudioFileFormat format, const std::function<bool()>& stopRequested,
                        const RenderProgress& progress) {
  RenderOutcome outcome;
  std::optional<Source> source = OpenSource(options, input, outcome.error);
  if (!source) return outcome;
  if (!source->seconds) {
    outcome.error = input + ": plays for ever: give --seconds for a render with --loops 0";
    return outcome;
  }
  machine::Machine& machine = source->Machine();
  const double cardRateHz = machine.Card().OutputRateHz();
  const double fileRateHz = options.fileRateHz > 0 ? options.fileRateHz : cardRateHz;
  OutputFile file;
  if (!file.Create(output, input, outcome.error)) return outcome;
  frontend::AudioFileWriter writer;
  if (writer.Open({.path = output,
                   .format = FormatForLength(format, *source->seconds, fileRateHz),
                   .rateHz = options.fileRateHz,
                   .descriptor = file.Descriptor(),
                   .closeDescriptor = !file.IsStdout()},
                  cardRateHz) != frontend::kAudioOk) {
    outcome.error = CannotWrite(output, writer.ErrorCause());
    return outcome;
  }
  const PassOutcome pass = RenderPass(
      options, *source, writer.FileRateHz(), writer,
      [&writer] { return writer.Error() == frontend::kAudioOk; }, stopRequested, progress);
  outcome.stopped = pass.stopped;
  outcome.audioSeconds = pass.audioSeconds;
  if (writer.Close() != frontend::kAudioOk) {
    outcome.error = CannotWrite(output, writer.ErrorCause());
    return outcome;
  }
  outcome.ok = file.Commit(outcome.error);
  return outcome;
}

int RenderToFile(const PlayOptions& options, StopSignals& signals) {
  std::string error;
  const std::optional<frontend::AudioFileFormat> format = OutputFormatOf(options.output, error);
  if (!format) {
    std::cerr << kProgramName << ": " << error << '\n';
    return 2;
  }
  const std::string input = options.files.empty() ? std::string() : options.files.front();
  std::optional<Progress> progress;
  const RenderOutcome outcome = RenderOne(
      options, input, options.output, *format, [&signals] { return signals.Poll(); },
      [&progress](double seconds, double totalSeconds, player::ModuleRun* run) {
        if (run == nullptr) return;
        if (!progress) progress.emplace(totalSeconds);
        progress->Show(seconds, run->Order(), run->SongLength(), run->Row());
      });
  if (progress) progress->Finish(outcome.audioSeconds);
  if (!outcome.ok) {
    std::cerr << kProgramName << ": " << outcome.error << '\n';
    return 1;
  }
  return signals.ExitCode();
}

int RenderBatch(const PlayOptions& options, StopSignals& signals) {
  std::string error;
  const std::optional<frontend::AudioFileFormat> format = OutputFormatOf("x." + options.format, error);
  if (!format) {
    std::cerr << kProgramName << ": --format " << options.format << ": write wav, flac or raw\n";
    return 2;
  }
  std::error_code made;
  std::filesystem::create_directories(options.outputDir, made);
  if (made) {
    std::cerr << kProgramName << ": " << options.outputDir << ": cannot make the folder: " << made.message()
              << '\n';
    return 1;
  }
  const size_t count = options.files.size();
  std::vector<RenderOutcome> outcomes(count);
  const std::vector<std::string> outputs = BatchOutputs(options, outcomes);
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::atomic<bool> stop{false};
  std::atomic<double> audioSeconds{0};
  const auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      if (stop) break;
      if (outcomes[i].error.empty()) {
        outcomes[i] =
            RenderOne(options, options.files[i], outputs[i], *format, [&stop] { return stop.load(); }, {});
      }
      audioSeconds.fetch_add(outcomes[i].audioSeconds);
      ++done;
    }
  };
  const unsigned jobs = std::clamp<unsigned>(
      options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency()), 1,
      static_cast<unsigned>(count));
  std::vector<std::thread> threads;
  for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker);
  const bool terminal = isatty(2) != 0;
  const auto started = std::chrono::steady_clock::now();
  size_t shown = ~size_t{0};
  for (;;) {
    if (signals.Poll()) stop = true;
    const size_t finished = done.load();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (finished != shown || terminal) {
      const double audio = audioSeconds.load();
      std::fprintf(stderr,
                   terminal ? "\r%zu/%zu files, %.1f audio s per s" : "%zu/%zu files, %.1f audio s per s\n",
                   finished, count, wall > 0 ? audio / wall : 0.0);
      shown = finished;
    }
    if (finished == count || stop) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (std::thread& thread : threads) thread.join();
  if (terminal) std::fputc('\n', stderr);
  const unsigned failed = ReportFailures(outcomes);
  if (signals.ExitCode() != 0) return signals.ExitCode();
  return failed > 0 ? 1 : 0;
}

}  // namespace zorvan::play
