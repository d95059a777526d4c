#pragma once

#include <string>

namespace zorvan::frontend {

// A file written under a temporary name beside its target (".NAME.XXXXXX" in the same folder) and
// moved over the target only by Commit, so that a render that fails or is stopped never empties
// or cuts short a file that was there: until then the target stays as it was, byte for byte.
//
//   ReplacingFile file;
//   if (!file.Create("out.wav", error)) ...
//   ... write through file.TakeDescriptor() (the writer closes it) ...
//   if (!file.Commit(error)) ...   // otherwise the destructor removes the temporary file
class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile() { Discard(); }

  // Creates the temporary file, readable as a new file would be or with the permissions of the
  // file it replaces. On failure `error` says why, in the system's words.
  bool Create(const std::string& target, std::string& error);
  // The temporary file open for writing, handed to the writer, which closes it.
  int TakeDescriptor() {
    ownsDescriptor_ = false;
    return descriptor_;
  }
  // Closes the descriptor for a writer that opens the temporary path itself.
  void CloseDescriptor();
  // Starts again in a new temporary file beside the target and returns it open for writing (the
  // caller closes it), or -1 with errno set. The old temporary file loses its name at once but
  // stays readable through a descriptor still open on it.
  int Renew();
  const std::string& TemporaryPath() const { return temporary_; }
  // Puts the finished file on the disk and moves it over the target; on failure the temporary
  // file is removed and `error` says why, in the system's words.
  bool Commit(std::string& error);
  // Removes the temporary file, if any; the target stays as it was.
  void Discard();

 private:
  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
  bool ownsDescriptor_ = false;
};

}  // namespace zorvan::frontend
