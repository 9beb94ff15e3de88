#!/usr/bin/env bash
# Regenerates the expected trees of the XML reader tests: xmllint's canonical form (C14N
# 1.0, entities expanded, declared attribute defaults added) of every case, with comment
# nodes removed, because the reader keeps no comments. In canonical text every '<' of
# character data is escaped, so "<!--" there can only start a comment.
# Needs libxml2-utils (installed by the line below); the test suite itself only reads the
# committed .c14n files.
set -euo pipefail
cd "$(dirname "$0")"
../../../../scripts/install-deps.sh oracles
strip_comments='import re, sys
text = sys.stdin.read()
root = re.search(r"<[A-Za-z_:\x80-\uffff]", text).start()
prolog = re.sub(r"<!--.*?-->\n", "", text[:root], flags=re.S)
sys.stdout.write(prolog + re.sub(r"<!--.*?-->", "", text[root:], flags=re.S))'
for input in *.xml; do
  xmllint --c14n "$input" | /usr/bin/python3 -c "$strip_comments" > "${input%.xml}.c14n"
done
label=../../../fixtures/public/pds4/cassini_mag_fgm_rtn_00038/00038_FGM_RTN.xml
xmllint --c14n "$label" | /usr/bin/python3 -c "$strip_comments" > cassini_label.c14n
