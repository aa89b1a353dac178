#!/usr/bin/env bash
# Installs every Debian package that Quenvar builds, tests and runs with.
# Non-interactive and idempotent: packages already present are left as they are.
set -euo pipefail

pacotes=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libpugixml-dev nlohmann-json3-dev
  libssl-dev libcurl4-openssl-dev libzip-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-dejavu-extra libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev
  qt6-base-dev libgl-dev
  poppler-utils openssl ca-certificates osslsigncode
  # The desktop services the windows hand files to (xdg-open, lp, lpstat) and
  # Qt's own Portuguese texts for its buttons and standard dialogs.
  xdg-utils cups-client qt6-translations-l10n
  clang libclang-rt-14-dev
)

# The 32-bit x86 build (cmake/i686-linux-gnu.cmake): the cross compilers and
# the i386 libraries of every dependency from Debian's multiarch, and the
# validators of the installed program's desktop entry and metainfo.
pacotes+=(
  crossbuild-essential-i386
  libgtest-dev:i386 libgmock-dev:i386
  libsqlite3-dev:i386 libpugixml-dev:i386
  libssl-dev:i386 libcurl4-openssl-dev:i386 libzip-dev:i386
  libcairo2-dev:i386 libfreetype-dev:i386 libfontconfig-dev:i386 libturbojpeg0-dev:i386 libjpeg62-turbo-dev:i386 libpng-dev:i386
  qt6-base-dev:i386 libgl-dev:i386
  desktop-file-utils appstream hicolor-icon-theme
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The i386 packages exist for apt only once the architecture is added.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi

faltando=()
for p in "${pacotes[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltando+=("$p")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#faltando[@]} -eq 0 ]; then
  echo "install-deps: every package is already installed"
else
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${faltando[@]}"
fi

# The i386 programs run natively where the kernel runs 32-bit code. Some
# virtual machines' kernels refuse it (execve gives "Exec format error"); there
# QEMU's user-mode emulator is registered for i386 programs, so the i386 build
# and its tests still run. The registration lasts until the machine restarts.
if [ "$(bash "$(dirname "${BASH_SOURCE[0]}")/i386-roda.sh")" = nao ]; then
  binfmt=/proc/sys/fs/binfmt_misc
  if ! dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q 'install ok installed'; then
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends qemu-user-static
  fi
  if [ ! -e "$binfmt/register" ]; then
    "${sudo_cmd[@]}" mount -t binfmt_misc binfmt_misc "$binfmt" || true
  fi
  if [ -e "$binfmt/register" ] && [ ! -e "$binfmt/qemu-i386" ]; then
    # An ELF header of class 32, little-endian, for the i386 machine, of an
    # executable or a shared object (PIE); F opens the emulator now, so it
    # serves in any mount namespace.
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' |
      "${sudo_cmd[@]}" tee "$binfmt/register" > /dev/null || true
  elif [ -e "$binfmt/qemu-i386" ]; then
    echo 1 | "${sudo_cmd[@]}" tee "$binfmt/qemu-i386" > /dev/null || true
  fi
  if [ "$(bash "$(dirname "${BASH_SOURCE[0]}")/i386-roda.sh")" = emulado ]; then
    echo "install-deps: this kernel does not run 32-bit programs; i386 programs run under qemu-i386-static"
  else
    echo "install-deps: this machine cannot run i386 programs, natively or emulated" >&2
  fi
fi
