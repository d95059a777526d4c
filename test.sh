#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test (ZORVAN_WEB=1 also installs what the web page's browser test needs).
set -euo pipefail
cd "$(dirname "$0")"
# ZORVAN_CORPUS_DIR in the environment points the real-module tests at another corpus folder.
tools/setup.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAN_SANITIZE=ON \
  ${ZORVAN_CORPUS_DIR:+"-DZORVAN_CORPUS_DIR=$ZORVAN_CORPUS_DIR"}
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
# The web page in headless chromium; skipped with a message where its tools are missing.
tools/test-web.sh build-test
