#!/usr/bin/env bash
# Says how this machine runs i386 programs: "nativo" (the kernel runs 32-bit
# code), "emulado" (through qemu-i386-static registered in binfmt_misc) or
# "nao" (not at all). Needs the i686 cross compiler.
set -euo pipefail
pasta="$(mktemp -d)"
trap 'rm -rf "$pasta"' EXIT
printf 'int main(void) { return 0; }\n' > "$pasta/t.c"
i686-linux-gnu-gcc "$pasta/t.c" -o "$pasta/t"
if ! "$pasta/t" 2>/dev/null; then
  echo nao
elif grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null; then
  echo emulado
else
  echo nativo
fi
