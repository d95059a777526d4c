#pragma once

namespace zorvan::intro {

struct Intro;

// Reads up to 4096 bytes of "64_blob.raw" from the current directory into BlobImage. A file
// that cannot be opened or read ends the program with the run-time error report.
void LoadBlobImage(Intro& intro);

}  // namespace zorvan::intro
