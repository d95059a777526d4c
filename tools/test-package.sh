#!/usr/bin/env bash
# The Debian package as a user gets it: cpack's .deb of the build in BUILD_DIR (a Release build
# made in build-package/ by default), its dependencies checked against the system's (apt-get
# --simulate), the package unpacked into a scratch root, and both programs run from there through
# PATH in a folder with no build and no blob image: --version, and a headless show with its sound
# recorded.
#   tools/test-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath -m "${1:-build-package}")
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v $tool >/dev/null || { echo "test-package: needs $tool (apt-get install dpkg-dev)" >&2; exit 1; }
done
# A build folder already configured (CI's Release suite) is packaged as it is.
if [[ ! -f $build_dir/CMakeCache.txt ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAN_TESTS=OFF >/dev/null
fi
cmake --build "$build_dir" >/dev/null
rm -f "$build_dir"/zorvan_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb=$(ls "$build_dir"/zorvan_*.deb)
echo "test-package: $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)" >&2
if command -v apt-get >/dev/null; then
  apt-get install --simulate -qq "$deb" >/dev/null ||
    { echo "test-package: the package's dependencies cannot be installed" >&2; exit 1; }
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
for file in usr/bin/zorvan usr/bin/zorvan-play usr/share/zorvan/64_blob.raw \
            usr/share/man/man1/zorvan.1.gz usr/share/man/man1/zorvan-play.1.gz \
            usr/share/bash-completion/completions/zorvan usr/share/bash-completion/completions/zorvan-play \
            usr/share/applications/zorvan.desktop; do
  [[ -e $scratch/root/$file ]] || { echo "test-package: the package lacks /$file" >&2; exit 1; }
done
mkdir "$scratch/home"
cd "$scratch/home"
export PATH="$scratch/root/usr/bin:$PATH"
[[ $(command -v zorvan) == "$scratch/root/usr/bin/zorvan" ]]
version=$(zorvan --version)
[[ $version == "zorvan "* ]] || { echo "test-package: zorvan --version said '$version'" >&2; exit 1; }
play_version=$(zorvan-play --version)
[[ $play_version == "zorvan-play "* ]] || { echo "test-package: zorvan-play --version said '$play_version'" >&2; exit 1; }
zorvan-play --tone 440 --seconds 0.5 -o tone.wav >/dev/null 2>&1
# The whole show, fast: the blob scene needs the installed image, the working folder has none.
timeout 300 zorvan --headless --quiet --speed 20 --audio show.wav
[[ -s tone.wav && -s show.wav ]] || { echo "test-package: no sound was recorded" >&2; exit 1; }
[[ -z $(ls -A | grep -v -e '^tone.wav$' -e '^show.wav$') ]] ||
  { echo "test-package: the show left files behind: $(ls -A)" >&2; exit 1; }
echo "test-package: $version and $play_version run from the package" >&2
