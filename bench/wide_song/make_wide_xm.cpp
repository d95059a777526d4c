// Writes the wide XM of the speed measures (bench/compare.sh, bench/render_hashes.sh): CHANNELS
// channels (default 32), as BuildWideXm makes it.
//
//   make_wide_xm OUT.xm [CHANNELS]

#include <cstdio>
#include <cstdlib>

#include "wide_song/wide_xm.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_wide_xm OUT.xm [CHANNELS]\n");
    return 2;
  }
  const int channels = argc == 3 ? std::atoi(argv[2]) : 32;
  if (channels < 1 || channels > 32) {
    std::fprintf(stderr, "make_wide_xm: CHANNELS must be 1 to 32, not %s\n", argv[2]);
    return 2;
  }
  const zorvan::test_support::Bytes bytes = zorvan::bench::BuildWideXm(channels);
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "make_wide_xm: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
