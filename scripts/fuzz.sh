#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of
# seconds (default 10) on a copy of its seed corpus. Any crash fails the run;
# the crashing input is left in build/fuzz/achados/<target>/.
#   bash scripts/fuzz.sh [seconds]
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"
segundos="${1:-10}"
build="${QUENVAR_BUILD_FUZZ:-build/fuzz}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUENVAR_FUZZ=ON -DQUENVAR_UI=OFF -DQUENVAR_TESTS=OFF
alvos=()
for fonte in fuzz/*_fuzz.cpp; do n="$(basename "$fonte" _fuzz.cpp)"; alvos+=("fuzz_$n"); done
cmake --build "$build" --parallel "$(nproc)" --target "${alvos[@]}"
for nomeAlvo in "${alvos[@]}"; do
  alvo="$build/fuzz/$nomeAlvo"; nome="${nomeAlvo#fuzz_}"
  corpus="$build/corpus/$nome"; achados="$build/achados/$nome"
  mkdir -p "$corpus" "$achados"
  cp -n fuzz/corpus/"$nome"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzz $nome: ${segundos}s"
  "$alvo" -max_total_time="$segundos" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$achados/" "$corpus" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE|==[0-9]+==ERROR|SUMMARY)' || true
  if ls "$achados"/crash-* "$achados"/leak-* "$achados"/timeout-* >/dev/null 2>&1; then
    echo "fuzz $nome: found a failing input in $achados" >&2
    exit 1
  fi
done
