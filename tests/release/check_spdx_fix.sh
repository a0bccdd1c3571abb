#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The licence-line fixer on a scratch tree of each kind of file it knows:
# --check names exactly the files without the line, --fix adds it in the
# right comment form (after a shebang or XML declaration, keeping CRLF
# line ends), a second --fix changes nothing, and files that take no
# comment are left alone.
# usage: check_spdx_fix.sh SOURCE_DIR WORK_DIR
set -euo pipefail
src=$1 work=$2
rm -rf "$work" && mkdir -p "$work/t/include"
cd "$work/t"
printf 'int f();\n' >a.cpp
printf '#!/bin/sh\necho hi\n' >b.sh
printf 'project(x)\n' >CMakeLists.txt
printf 'LIBRARY "x.dll"\r\nEXPORTS\r\n' >c.def
printf '<?xml version="1.0"?>\n<project/>\n' >d.xml
printf '#!/usr/bin/env bash\nexit 0\n' >run
printf '#pragma once\n' >include/cstddef
printf '// SPDX-License-Identifier: Apache-2.0\nint g();\n' >tagged.h
printf '{"a": 1}\n' >e.json
printf 'Main-Class: x\n' >MANIFEST.MF.in
printf '\x01\x02' >corpus
fix() { python3 "$src/scripts/spdx.py" "$@" .; }
fail() { echo "spdx: $*" >&2; exit 1; }

listed=$(fix --check | sed 's/.* of //' | sort | tr '\n' ' ') && fail "--check passed with files untagged"
[ "$listed" = "CMakeLists.txt a.cpp b.sh c.def d.xml include/cstddef run " ] || fail "--check listed: $listed"
fix --fix >/dev/null
fix --check >/dev/null || fail "--check fails after --fix: $(fix --check)"
tag="SPDX-License-Identifier: Apache-2.0"
[ "$(cat a.cpp)" = "// $tag"$'\n'"int f();" ] || fail "a.cpp: $(cat a.cpp)"
[ "$(cat b.sh)" = "#!/bin/sh"$'\n'"# $tag"$'\n'"echo hi" ] || fail "b.sh: $(cat b.sh)"
[ "$(head -n 2 run)" = "#!/usr/bin/env bash"$'\n'"# $tag" ] || fail "run: $(cat run)"
[ "$(cat c.def)" = "; $tag"$'\r\n'"LIBRARY \"x.dll\""$'\r\n'"EXPORTS"$'\r' ] || fail "c.def: $(od -c c.def)"
[ "$(sed -n 2p d.xml)" = "<!-- $tag -->" ] || fail "d.xml: $(cat d.xml)"
[ "$(head -n 1 include/cstddef)" = "// $tag" ] || fail "include/cstddef: $(cat include/cstddef)"
[ "$(grep -c SPDX tagged.h)" = 1 ] || fail "tagged.h tagged twice"
for f in e.json MANIFEST.MF.in corpus; do ! grep -q SPDX "$f" || fail "$f was changed"; done
before=$(find . -type f | sort | xargs cat | sha256sum)
fix --fix >/dev/null
[ "$(find . -type f | sort | xargs cat | sha256sum)" = "$before" ] || fail "a second --fix changed files"
echo "spdx: fixer tags each kind of file once, in its comment form"
