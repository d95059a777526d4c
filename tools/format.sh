#!/usr/bin/env bash
# The C++ sources against .clang-format.
#   tools/format.sh          checks the paths of tools/formatted-paths: each misformatted file
#                            named with clang-format's diff, exit 1
#   tools/format.sh --fix    formats those paths in place
#   tools/format.sh --all    formats every C++ source of the repository in place and makes the
#                            list the whole tree (the one commit that formats everything)
set -euo pipefail
cd "$(dirname "$0")/.."
list=tools/formatted-paths
mode=${1:-check}
if ! command -v clang-format >/dev/null; then
  echo "format: needs clang-format (apt-get install clang-format)" >&2
  exit 1
fi
sources() {
  git ls-files -- "$@" | grep -E '\.(cpp|h)$' || true
}
case $mode in
  --all)
    sources src apps web tests bench fuzz tools | xargs -r clang-format -i
    printf '%s\n' "# The files and folders kept to .clang-format, checked by tools/format.sh (and so by .ci/run)." \
      apps bench fuzz src tests tools web >"$list"
    ;;
  --fix | check)
    mapfile -t paths < <(grep -v '^#' "$list" | grep -v '^$')
    mapfile -t files < <(sources "${paths[@]}")
    if [[ $mode == --fix ]]; then
      clang-format -i "${files[@]}"
      exit 0
    fi
    bad=0
    for file in "${files[@]}"; do
      if ! diff -u --label "$file" --label "$file (formatted)" "$file" <(clang-format "$file"); then
        bad=$((bad + 1))
      fi
    done
    if ((bad)); then
      echo "format: $bad of ${#files[@]} files differ from .clang-format (tools/format.sh --fix)" >&2
      exit 1
    fi
    echo "format: ${#files[@]} files as .clang-format wants them"
    ;;
  *)
    echo "usage: tools/format.sh [--fix|--all]" >&2
    exit 2
    ;;
esac
