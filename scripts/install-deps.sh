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

if [ ${#faltando[@]} -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${faltando[@]}"
