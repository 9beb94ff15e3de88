#!/usr/bin/env bash
# Redraws the metafile test page into EMF and WMF and converts both with readers we did
# not write, for reviewers to compare by eye. Needs (not for the test suite): emf2svg,
# libwmf-bin, librsvg2-bin, libreoffice-draw and python3-pil.
#   docs/metafile/regenerate.sh [build folder, default build-test]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build-test}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target test_platform_metafile metafile_test_page >/dev/null
QT_QPA_PLATFORM=offscreen "$build/tests/metafile_test_page" "$here/test_page_qpainter.png"
TAVLIN_METAFILE_OUT="$work" "$build/tests/test_platform_metafile" --gtest_filter='MetafileTestPage.*' >/dev/null
cp "$work/test_page.emf" "$work/test_page.wmf" "$here/"

emf2svg-conv -i "$work/test_page.emf" -o "$work/emf2svg.svg"
rsvg-convert -b white -o "$here/test_page_emf2svg.png" "$work/emf2svg.svg"

# wmf2svg writes the text's Windows-1252 bytes as they are and leaves the SVG default
# fill (black) on polylines; both are mended here so that the picture shows our records.
wmf2svg -o "$work/wmf2svg.svg" "$work/test_page.wmf"
iconv -f WINDOWS-1252 -t UTF-8 "$work/wmf2svg.svg" | sed 's/<polyline /<polyline fill="none" /' >"$work/wmf2svg-utf8.svg"
rsvg-convert -b white -o "$here/test_page_wmf2svg.png" "$work/wmf2svg-utf8.svg"

# LibreOffice places the picture on a paper page; keep the picture only.
for kind in emf wmf; do
  soffice --headless --convert-to \
    'png:draw_png_Export:{"PixelWidth":{"type":"long","value":"2480"},"PixelHeight":{"type":"long","value":"3508"}}' \
    --outdir "$work" "$work/test_page.$kind" >/dev/null 2>&1
  /usr/bin/python3 - "$work/test_page.png" "$here/test_page_${kind}_libreoffice.png" <<'PY'
import sys
from PIL import Image, ImageChops
page = Image.open(sys.argv[1]).convert("RGB")
box = ImageChops.difference(page, Image.new("RGB", page.size, "white")).getbbox()
page.crop(box).save(sys.argv[2])
PY
done
ls -l "$here"
