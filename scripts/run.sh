#!/usr/bin/env bash
# Installs what is missing, builds optimised and starts Quillon. QUILLON_ROOT names a folder to open.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build/release" --target quillon
exec "$here/build/release/src/app/quillon" "$@"
