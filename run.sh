#!/usr/bin/env bash
# Installs what is missing, builds Tavlin (Release) and starts it.
#   ./run.sh [file]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" run
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLIN_TESTS=OFF >/dev/null
cmake --build "$here/build" --target tavlin
if [ $# -eq 0 ] && [ -f "$here/examples/data/mag_day.ffh" ]; then
  set -- "$here/examples/data/mag_day.ffh"
fi
exec "$here/build/tavlin" "$@"
