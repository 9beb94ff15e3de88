#!/usr/bin/env bash
# Installs what is missing, builds Tavlin (Release) with its fittings, registers it with the
# desktop for this user and starts it. While it runs, `./run.sh some.tvl` hands the file to it.
#   ./run.sh [file...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/build-program.sh" "$here/build"

# The desktop entry, icon and file types, below the user's XDG data folder only.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data_home/applications" "$data_home/mime/packages" "$data_home/icons/hicolor/256x256/apps"
sed "s|^Exec=tavlin|Exec=\"$here/build/tavlin\"|" "$here/resources/tavlin.desktop" >"$data_home/applications/tavlin.desktop"
cp "$here/resources/tavlin-mime.xml" "$data_home/mime/packages/tavlin.xml"
cp "$here/resources/icons/tavlin-256.png" "$data_home/icons/hicolor/256x256/apps/tavlin.png"
# Without a cache of the user's icon folder, every themed icon the program asks for is
# looked for in each of the hundreds of folders the theme names: tens of milliseconds at
# every start.
if command -v gtk-update-icon-cache >/dev/null; then gtk-update-icon-cache -q -f -t "$data_home/icons/hicolor" || true; fi
if command -v update-mime-database >/dev/null; then update-mime-database "$data_home/mime" >/dev/null 2>&1 || true; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database "$data_home/applications" >/dev/null 2>&1 || true; fi

if [ $# -eq 0 ]; then
  for sample in "$here/examples/mag_day.tvl" "$here/examples/data/mag_day.ffh"; do
    if [ -f "$sample" ]; then
      set -- "$sample"
      break
    fi
  done
fi
exec "$here/build/tavlin" "$@"
