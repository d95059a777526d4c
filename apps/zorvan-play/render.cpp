#include "render.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

#include "frontend/audio_file.h"
#include "frontend/gain_stage.h"
#include "player/loader/player_error.h"
#include "player/module_run.h"
#include "source.h"

namespace zorvan::play {
namespace {

constexpr machine::TimeNs kStepNs = 10 * machine::kNsPerMs;

// One status line on stderr, rewritten in place on a terminal; elsewhere only when the order
// changes, so logs stay short.
class Progress {
 public:
  explicit Progress(double totalSeconds) : total_(totalSeconds), terminal_(isatty(2) != 0) {}

  void Show(double seconds, unsigned order, unsigned songLength, unsigned row) {
    const int percent = total_ > 0 ? static_cast<int>(std::min(100.0, 100 * seconds / total_)) : 100;
    if (order == lastOrder_ && (!terminal_ || percent == lastPercent_)) return;
    const bool newOrder = order != lastOrder_;
    lastOrder_ = order;
    lastPercent_ = percent;
    if (terminal_) {
      std::fprintf(stderr, "\rorder %3u/%-3u row %3u  %3d%%", order, songLength, row, percent);
    } else if (newOrder) {
      std::fprintf(stderr, "order %u/%u at %.1f s\n", order, songLength, seconds);
    }
  }
  void Finish() {
    if (terminal_) std::fputc('\n', stderr);
  }

 private:
  double total_;
  bool terminal_;
  unsigned lastOrder_ = ~0u;
  int lastPercent_ = -1;
};

}  // namespace

void ReportLoadFailure(const std::string& file, int code) {
  std::cerr << file << ": "
            << player::PlayerErrorMessage(static_cast<player::PlayerError>(code)) << '\n';
}

int RenderToFile(const PlayOptions& options) {
  std::optional<Source> source = OpenSource(options);
  if (!source) return 1;
  machine::Machine& machine = source->Machine();
  frontend::AudioFileWriter file;
  const frontend::AudioFileFormat format =
      frontend::AudioFileFormatOf(options.output).value_or(frontend::AudioFileFormat::kWav);
  if (file.Open({.path = options.output, .format = format, .rateHz = options.fileRateHz},
                machine.Card().OutputRateHz()) != frontend::kAudioOk) {
    std::cerr << options.output << ": cannot be written\n";
    return 1;
  }
  Progress progress(options.seconds);
  frontend::GainStage gain(GainSettings(options, *source), file.FileRateHz());
  const auto totalNs = static_cast<machine::TimeNs>(std::max(0.0, options.seconds) * 1e9);
  for (machine::TimeNs done = 0; done < totalNs;) {
    const machine::TimeNs step = std::min(kStepNs, totalNs - done);
    machine.Advance(step);
    done += step;
    gain.Drain(machine.Card(), file);
    if (source->run) {
      progress.Show(done / 1e9, source->run->Order(), source->run->SongLength(), source->run->Row());
    }
  }
  progress.Finish();
  gain.Finish(file);
  if (source->run) source->run->Stop();
  if (file.Close() != frontend::kAudioOk) {
    std::cerr << options.output << ": write failed\n";
    return 1;
  }
  return 0;
}

}  // namespace zorvan::play
