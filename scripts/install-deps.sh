#!/usr/bin/env bash
# Installs the Debian packages that a task needs and that are missing.
#   scripts/install-deps.sh run|test|bench|fuzz|oracles
# (oracles: the independent tools that computed the committed test expectations)
set -euo pipefail
task="${1:-run}"
packages=(cmake ninja-build g++ pkg-config ccache qt6-base-dev libgl-dev libcurl4-openssl-dev zlib1g-dev
          fonts-liberation2 fonts-urw-base35)
case "$task" in
  run) ;;
  test) packages+=(libgtest-dev libgmock-dev clang-format xvfb openbox x11-utils poppler-utils) ;;
  bench) packages+=(libbenchmark-dev libfftw3-dev python3-numpy python3-pandas python3-scipy) ;;
  fuzz) packages+=(clang libclang-rt-14-dev libgtest-dev) ;;
  oracles) packages+=(libxml2-utils python3 libjcdf-java default-jre-headless libreoffice-draw-nogui) ;;
  *) echo "usage: $0 run|test|bench|fuzz|oracles" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
