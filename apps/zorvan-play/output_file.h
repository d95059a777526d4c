#pragma once

#include <unistd.h>

#include <optional>
#include <string>

#include "hosts/audio_file.h"
#include "hosts/replacing_file.h"

namespace zorvan::play {

// The file's format from the name's extension; when none fits, the message naming the ones
// written.
std::optional<frontend::AudioFileFormat> OutputFormatOf(const std::string& path, std::string& error);

// The file a render goes to. It is written under a temporary name in the target's folder and
// renamed over the target only by Commit, so a render that fails never empties a file that was
// there. "-" is standard output, written as it goes.
class OutputFile {
 public:
  // Refuses a target that is the input module itself (same device and inode, so also through a
  // link), then creates the temporary file. On failure `error` says why, with the system's words.
  bool Create(const std::string& target, const std::string& input, std::string& error);
  // The descriptor to write to; the writer closes it when it is a temporary file.
  int Descriptor() { return IsStdout() ? STDOUT_FILENO : temporary_.TakeDescriptor(); }
  bool IsStdout() const { return target_ == "-"; }
  // Moves the finished file over the target.
  bool Commit(std::string& error);

 private:
  std::string target_;
  frontend::ReplacingFile temporary_;
};

}  // namespace zorvan::play
