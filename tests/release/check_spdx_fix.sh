#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The licence-line fixer on a scratch tree: --check names exactly the files
# without the line, --fix adds it in each kind's comment form (after a
# shebang or XML declaration, keeping CRLF), a second --fix changes nothing,
# and files that take no comment are left alone.
# usage: check_spdx_fix.sh SOURCE_DIR WORK_DIR
set -euo pipefail
rm -rf "$2" && mkdir -p "$2/include" && cd "$2"
printf 'int f();\n' >a.cpp; printf '#!/bin/sh\necho hi\n' >b.sh; printf 'LIBRARY "x.dll"\r\n' >c.def
printf '<?xml version="1.0"?>\n<p/>\n' >d.xml; printf '#pragma once\n' >include/cstddef
printf '// SPDX-License-Identifier: Apache-2.0\n' >tagged.h; printf '{}\n' >e.json; printf '\1' >corpus
fix() { python3 "$1/scripts/spdx.py" "$2" .; }
fail() { echo "spdx: $*" >&2; exit 1; }
listed=$(fix "$1" --check | sed 's/.* of //' | sort | tr '\n' ' ') && fail "--check passed with files untagged"
[ "$listed" = "a.cpp b.sh c.def d.xml include/cstddef " ] || fail "--check listed: $listed"
fix "$1" --fix >/dev/null && fix "$1" --check >/dev/null || fail "--check fails after --fix"
t="SPDX-License-Identifier: Apache-2.0"
expected=$(printf '%s\n' "// $t" "int f();" "#!/bin/sh" "# $t" "echo hi" "; $t"$'\r' 'LIBRARY "x.dll"'$'\r' \
  '<?xml version="1.0"?>' "<!-- $t -->" "<p/>" "// $t" "#pragma once" "// $t" "{}")
[ "$(cat a.cpp b.sh c.def d.xml include/cstddef tagged.h e.json)" = "$expected" ] || fail "files now read:
$(cat a.cpp b.sh c.def d.xml include/cstddef tagged.h e.json)"
before=$(find . -type f | sort | xargs cat | sha256sum)
fix "$1" --fix >/dev/null
[ "$(find . -type f | sort | xargs cat | sha256sum)" = "$before" ] || fail "a second --fix changed files"
echo "spdx: the fixer tags each kind of file once, in its comment form"
