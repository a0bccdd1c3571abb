#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the consumer project with Debian's Maven against the release
# bundle's Maven repository, with no network: a private local repository,
# and Maven's own plugins from Debian's packaged repository.
# BUNDLE names a bundle folder already made (the signed one); without it
# the bundle is made here.
# usage: run_consumer.sh SOURCE_DIR BUILD_DIR WORK_DIR DIST_DIR [BUNDLE]
set -euo pipefail
src=$1 build=$2 work=$3 dist=$4
version=$(head -n 1 "$src/VERSION")
bundle=${5:-$work/bundle/kestrun-$version}

rm -rf "$work"
mkdir -p "$work"
[ -n "${5:-}" ] || "$src/scripts/bundle.sh" --no-build --build-dir "$build" --out "$work/bundle" >/dev/null
cp -r "$src/tests/maven/consumer" "$work/project"
cat >"$work/settings.xml" <<SETTINGS
<settings>
  <localRepository>$work/local-repository</localRepository>
  <offline>false</offline>
  <mirrors>
    <mirror>
      <id>debian</id>
      <mirrorOf>central</mirrorOf>
      <url>file:///usr/share/maven-repo</url>
    </mirror>
  </mirrors>
</settings>
SETTINGS

cd "$work/project"
# Offline: nothing may come from a network; file:// repositories still serve.
if ! mvn --offline -Daether.offline.protocols=file -B -ntp -s "$work/settings.xml" \
  -Dkestrun.repository="file://$bundle/maven" \
  -Dkestrun.version="$version" -Dkestrun.dist="$dist" install >"$work/mvn.log" 2>&1; then
  cat "$work/mvn.log"
  exit 1
fi
# Debian's repository has no checksum files, which Maven warns about each time.
grep -E '^\[(INFO|WARNING|ERROR)\] (Tests run|Running|BUILD|.*kestrun)' "$work/mvn.log" \
  | grep -v 'no checksums available from debian'
grep -q '^\[INFO\] Tests run: 2, Failures: 0, Errors: 0, Skipped: 0$' "$work/mvn.log" \
  || { echo "maven: the consumer's two checks did not both run and pass" >&2; exit 1; }
