#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs every test:
#   1. the x86-64 build with its benchmarks (built, not run) and every test,
#      the installation check and the shared data folder included;
#   2. the 32-bit x86 build (cmake/i686-linux-gnu.cmake) with every test, the
#      windows' tests offscreen included, and the shared data folder written
#      by the x86-64 build of step 1; no benchmarks; where the kernel runs
#      no 32-bit code, under QEMU's user mode (scripts/install-deps.sh sets it
#      up), less the few tests that need what the emulator lacks;
#   3. every fuzz target for a few seconds on its seed corpus (clang);
#   4. the core and its tests under AddressSanitizer and
#      UndefinedBehaviorSanitizer (any report fails the run).
# Each step's time is printed in a table before the last test run, so that
# the run still ends with CTest's summary.
# QUENVAR_SEM_I386=1, QUENVAR_SEM_FUZZ=1 and QUENVAR_SEM_SANITIZADORES=1 skip
# steps 2, 3 and 4.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

tempos=()
inicio=$SECONDS
marca=$SECONDS
etapa() {
  tempos+=("$(printf '%-34s %5ds' "$1" $((SECONDS - marca)))")
  marca=$SECONDS
}

bash scripts/install-deps.sh
etapa "pacotes"

nucleos="$(nproc)"
build="${QUENVAR_BUILD:-build/ci}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENVAR_WERROR=ON -DQUENVAR_BENCH=ON
cmake --build "$build" --parallel "$nucleos"
etapa "x86-64: compilacao"
ctest --test-dir "$build" --output-on-failure --parallel "$nucleos" --timeout 600
etapa "x86-64: testes"

i386_roda="$(bash scripts/i386-roda.sh)"
if [ "${QUENVAR_SEM_I386:-}" != "1" ] && [ "$i386_roda" = nao ]; then
  # Building runs i386 programs too (the icon drawer, the tests' listing).
  echo "test.sh: this machine runs no i386 program, natively or emulated: the i386 step is skipped" >&2
elif [ "${QUENVAR_SEM_I386:-}" != "1" ]; then
  i386="${build}-i386"
  cmake -S . -B "$i386" -G Ninja --toolchain cmake/i686-linux-gnu.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUENVAR_WERROR=ON -DQUENVAR_GRAVADOR_DADOS="$(cd "$build" && pwd)/tests/testes_dados_compartilhados"
  cmake --build "$i386" --parallel "$nucleos"
  etapa "i386: compilacao"
  fora=()
  if [ "$i386_roda" = emulado ]; then
    # QEMU's user mode has no child subreaper (prctl), and it reports a
    # program that could not be started as one that exited with 127 instead
    # of failing the spawn; the tests that watch those run in the native builds.
    fora=(-E '^(TModoAtualizacaoE2e|TEventosE2e)\.|^TModoAtualizacao\.ResultadosDoModo$|^ShellArquivos\.SemXdgOpenNoPathOAbrirFalhaEAvisa$')
    echo "test.sh: i386 under qemu-i386-static; left to the native builds: ${fora[1]}"
  fi
  # Under emulation the slowest tests (real password hashing, many forks)
  # take a minute or more alone, ten times that on a loaded 2-core machine.
  ctest --test-dir "$i386" --output-on-failure --parallel "$nucleos" --timeout 1800 "${fora[@]}"
  etapa "i386: testes ($i386_roda)"
fi

if [ "${QUENVAR_SEM_FUZZ:-}" != "1" ]; then
  QUENVAR_BUILD_FUZZ="${build}-fuzz" bash scripts/fuzz.sh 5
  etapa "fuzz: compilacao e 5 s por alvo"
fi

if [ "${QUENVAR_SEM_SANITIZADORES:-}" != "1" ]; then
  asan="${build}-asan"
  cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENVAR_WERROR=ON -DQUENVAR_UI=OFF -DQUENVAR_SANITIZE=ON
  cmake --build "$asan" --parallel "$nucleos"
  etapa "asan+ubsan: compilacao"
fi

# The times come before the last test run, so that the run ends with CTest's
# summary; that run's own time is CTest's last line.
echo "== tempos"
printf '%s\n' "${tempos[@]}"
printf '%-34s %5ds\n' "total ate aqui" $((SECONDS - inicio))

if [ "${QUENVAR_SEM_SANITIZADORES:-}" != "1" ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan" --output-on-failure --parallel "$nucleos" --timeout 900
fi
