#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks optimised and runs them:
#   bash scripts/bench.sh                 every benchmark
#   bash scripts/bench.sh BM_Carteira     those whose name matches
# The office benchmarks generate installations of 1,000, 5,000 and 10,000
# declarations in the temporary folder (about 1.2 GB) and remove them at the end;
# the office window's benchmark runs offscreen (QT_QPA_PLATFORM=xcb under Xvfb
# measures a display server).
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

bash scripts/install-deps.sh

build="${QUENVAR_BUILD_BENCH:-build/bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENVAR_UI=ON -DQUENVAR_TESTS=OFF -DQUENVAR_BENCH=ON
cmake --build "$build" --parallel "$(nproc)"
filtro="${1:-.}"
for programa in "$build"/bench/*_bench; do
  "$programa" --benchmark_filter="$filtro" --benchmark_counters_tabular=true
done
