#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it on a demo office:
# installation folders of five exercises made by our generator and a data
# folder of its own, both under build/demo, so nothing of the user's is read
# or written. Run it again to start over with the same demo.
#   bash scripts/demo.sh
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$raiz"

bash scripts/install-deps.sh

build="${QUENVAR_BUILD:-build/ci}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target quenvar quenvar-gerador

demo="$raiz/build/demo"
rm -rf "$demo"
mkdir -p "$demo/dados/Quenvar"
"$build/tools/gerador/quenvar-gerador" --destino "$demo/rfb" --exercicios 2021,2022,2023,2024,2025 \
  --declarantes 60 --semente 1 > /dev/null
# The settings point the program at the demo installations; the program moves
# this file into its database at the first start.
printf '[PGD]\r\nRaiz=%s\r\n' "$demo/rfb" > "$demo/dados/Quenvar/config.ini"

export APPDATA="$demo/dados"
# The reports, Qt's caches and its settings follow the desktop's folders;
# pointing those here keeps the run away from the user's home.
mkdir -p "$demo/documentos" "$demo/cache" "$demo/config"
export XDG_DOCUMENTS_DIR="$demo/documentos"
export XDG_CACHE_HOME="$demo/cache"
export XDG_CONFIG_HOME="$demo/config"
exec "$build/src/app/quenvar"
