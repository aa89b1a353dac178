#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs every test:
# first the normal build, then every fuzz target for a few seconds on its seed
# corpus, then the core and its tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (any report fails the run), so that the run ends
# with CTest's summary.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

bash scripts/install-deps.sh

nucleos="$(nproc)"
build="${QUENVAR_BUILD:-build/ci}"
# The benchmarks are built, not run, so that they keep compiling.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENVAR_WERROR=ON -DQUENVAR_BENCH=ON
cmake --build "$build" --parallel "$nucleos"
ctest --test-dir "$build" --output-on-failure --parallel "$nucleos" --timeout 600

if [ "${QUENVAR_SEM_FUZZ:-}" != "1" ]; then
  QUENVAR_BUILD_FUZZ="${build}-fuzz" bash scripts/fuzz.sh 5
fi

if [ "${QUENVAR_SEM_SANITIZADORES:-}" != "1" ]; then
  asan="${build}-asan"
  cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENVAR_WERROR=ON -DQUENVAR_UI=OFF -DQUENVAR_SANITIZE=ON
  cmake --build "$asan" --parallel "$nucleos"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan" --output-on-failure --parallel "$nucleos" --timeout 900
fi
