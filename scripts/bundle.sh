#!/usr/bin/env bash
# Makes the release bundle: the folder dist/kestrun-<version>/ and the same
# folder zipped as dist/kestrun-<version>.zip. The folder holds:
#   Kestrun-win32x86_64.dll   Kestrun-win32x86.dll     the libraries
#   Kestrun-win32aarch64.dll                           (and for Windows on ARM64)
#   kestrun-inspect-x64.exe   kestrun-inspect-x86.exe  the support tool, per arch
#   kestrun.jar               kestrun-sources.jar      the Java side
#   maven/                    a Maven repository with net.orvek.vesk_orla:kestrun:<version>
#   README.md  CHANGELOG.md  SHA256SUMS (sha256sum -c format, every file, sorted by path)
# Two runs from one commit give the same bytes: every file gets the commit's
# time and a fixed mode, and the zip holds the files in sorted order with no
# directory entries, no owner or extended-time fields, and times in UTC.
#
# usage: scripts/bundle.sh [--no-build] [--build-dir DIR] [--out DIR]
#   --no-build    use what DIR already holds (the release test does this)
#   --build-dir   the host build tree, default out/host as scripts/test.sh uses
#   --out         where the folder and the zip go, default dist
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/out/host
out=$root/dist
build_first=1
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build_first=0 ;;
    --build-dir) build=$2; shift ;;
    --out) out=$2; shift ;;
    *) echo "usage: $0 [--no-build] [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

version=$(head -n 1 "$root/VERSION")
name=kestrun-$version

if [ "$build_first" = 1 ]; then
  bash "$root/scripts/setup.sh"
  cmake -S "$root" -B "$build" -G Ninja -DKESTRUN_CROSS=ON >/dev/null
  # win64 and win32 are the cross trees: DLL, tests and tools of each arch.
  cmake --build "$build" --target kestrun_jar win64 win32 winarm64
fi

# Bundle name <- file in the build tree.
inputs=(
  "Kestrun-win32x86_64.dll=$build/cross-win64/build/Kestrun-win32x86_64.dll"
  "Kestrun-win32x86.dll=$build/cross-win32/build/Kestrun-win32x86.dll"
  "Kestrun-win32aarch64.dll=$build/cross-winarm64/build/Kestrun-win32aarch64.dll"
  "kestrun-inspect-x64.exe=$build/cross-win64/tools/inspect/kestrun-inspect.exe"
  "kestrun-inspect-x86.exe=$build/cross-win32/tools/inspect/kestrun-inspect.exe"
  "kestrun.jar=$build/java/kestrun.jar"
  "kestrun-sources.jar=$build/java/kestrun-sources.jar"
  "README.md=$root/README.md"
  "CHANGELOG.md=$root/CHANGELOG.md"
)
# The Maven repository: artifact file name <- file in the build tree.
group_path=net/orvek/vesk_orla/kestrun
maven_inputs=(
  "kestrun-$version.jar=$build/java/kestrun.jar"
  "kestrun-$version.pom=$build/java/kestrun.pom"
  "kestrun-$version-sources.jar=$build/java/kestrun-sources.jar"
  "kestrun-$version-javadoc.jar=$build/java/kestrun-javadoc.jar"
)
missing=0
for entry in "${inputs[@]}" "${maven_inputs[@]}"; do
  if [ ! -f "${entry#*=}" ]; then
    echo "bundle: missing ${entry#*=}" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] || exit 1

# The commit's time, so a rebuild of the same commit stamps the same.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)}

mkdir -p "$out"
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir "$stage"
for entry in "${inputs[@]}"; do
  cp "${entry#*=}" "$stage/${entry%%=*}"
done

# Maven needs a .sha1 and a .md5 beside each file, and the metadata file that
# lists the versions; its time stamp is the commit's.
artifact=$stage/maven/$group_path/$version
mkdir -p "$artifact"
for entry in "${maven_inputs[@]}"; do
  cp "${entry#*=}" "$artifact/${entry%%=*}"
done
updated=$(TZ=UTC date -d "@$stamp" +%Y%m%d%H%M%S)
cat >"$stage/maven/$group_path/maven-metadata.xml" <<METADATA
<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>net.orvek.vesk_orla</groupId>
  <artifactId>kestrun</artifactId>
  <versioning>
    <latest>$version</latest>
    <release>$version</release>
    <versions>
      <version>$version</version>
    </versions>
    <lastUpdated>$updated</lastUpdated>
  </versioning>
</metadata>
METADATA
for f in "$artifact"/* "$stage/maven/$group_path/maven-metadata.xml"; do
  sha1sum <"$f" | cut -d' ' -f1 | tr -d '\n' >"$f.sha1"
  md5sum <"$f" | cut -d' ' -f1 | tr -d '\n' >"$f.md5"
done

(cd "$stage" && LC_ALL=C find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort \
  | xargs sha256sum) >"$stage/SHA256SUMS"

find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
find "$stage" -exec touch -d "@$stamp" {} +

# zip writes local time; -X leaves out owner and extended times, -D the
# directory entry; -@ takes the sorted list as given.
(cd "$out" && LC_ALL=C find "$name" -type f | LC_ALL=C sort \
  | TZ=UTC zip -q -X -D -9 "$name.zip" -@)
touch -d "@$stamp" "$out/$name.zip"

echo "bundle: $out/$name.zip"
(cd "$out" && sha256sum "$name.zip")
