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

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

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
