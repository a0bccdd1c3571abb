#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the release bundle: the folder dist/kestrun-<version>/ and the same
# folder zipped as dist/kestrun-<version>.zip. The folder holds:
#   Kestrun-win32x86_64.dll   Kestrun-win32x86.dll     the libraries
#   Kestrun-win32aarch64.dll                           (and for Windows on ARM64)
#   kestrun-inspect-x64.exe   kestrun-inspect-x86.exe  the support tool, per arch
#   kestrun-inspect-arm64.exe                          (and for Windows on ARM64)
#   kestrun.jar               kestrun-sources.jar      the Java side
#   maven/                    a Maven repository with net.orvek.vesk_orla:kestrun:<version>
#   README.md  CHANGELOG.md  LICENSE (Apache-2.0)  docs/ (what the README links to)
#   kestrun-<version>-cyclonedx.json  the CycloneDX SBOM (also in maven/)
#   SHA256SUMS (sha256sum -c format, every file, sorted by path)
#   and, PGP-signed: SHA256SUMS.asc, a .asc beside each Maven artifact, and
#   kestrun-pgp-key.asc, the public key
# Two runs from one commit give the same bytes: every file gets the commit's
# time and a fixed mode, and the zip holds the files in sorted order with no
# directory entries, no owner or extended-time fields, and times in UTC.
#
# Signed releases: given a code-signing certificate, the three DLLs and the
# three inspect tools are Authenticode-signed (SHA-256) before anything takes their
# hash, and kestrun.jar, its sources, javadoc and pom are built again in a
# scratch tree around the signed DLLs, so the jar's index, SHA256SUMS and the
# Maven checksums all name the signed bytes. Without a timestamp server the
# signing time is the commit's, so the signed bundle is repeatable too. Given
# a PGP key, every Maven artifact and SHA256SUMS get a detached .asc, and the
# public key is exported as kestrun-pgp-key.asc. Without these options the
# bundle is exactly the unsigned one.
#
# Versions: VERSION holds "1.2.0" on a release's commit and "1.3.0-SNAPSHOT"
# after it. A release-numbered bundle is made only from DLLs (and inspect
# tools) whose SHA-256 are those the CHANGELOG lists for that version, as
# they are built, before any signing; --print-hashes prints that list.
#
# usage: scripts/bundle.sh [--no-build] [--build-dir DIR] [--out DIR] [--project-url URL]
#          [--sign-cert FILE [--sign-key FILE] [--sign-pass-file FILE] [--timestamp URL]]
#          [--pgp-home DIR --pgp-key ID [--pgp-pass-file FILE]]
#        scripts/bundle.sh --print-hashes [--no-build] [--build-dir DIR]
#   --print-hashes    print the CHANGELOG's SHA-256 section for this build, make no bundle
#   --no-build        use what DIR already holds (the release test does this)
#   --build-dir       the host build tree, default out/host as scripts/test.sh uses
#   --out             where the folder and the zip go, default dist
#   --project-url     the project's public home (https://...), the pom's <url>
#                     and <scm>; default: the git remote's, if one is set
#   --sign-cert       a PKCS#12 file, or with --sign-key a PEM certificate
#                     (chain: the signing certificate first, then its CAs)
#   --sign-key        the PEM private key of --sign-cert
#   --sign-pass-file  first line: the password of the PKCS#12 file or key;
#                     else $KESTRUN_SIGN_PASSWORD if set (never an argument)
#   --timestamp       an RFC 3161 time-stamp server URL (the bytes then vary)
#   --pgp-home        the GnuPG home folder holding the secret key
#   --pgp-key         the key's id or fingerprint
#   --pgp-pass-file   first line: its passphrase; else $KESTRUN_PGP_PASSPHRASE
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/out/host
out=$root/dist
build_first=1 print_hashes=0
sign_cert="" sign_key="" sign_pass_file="" timestamp=""
pgp_home="" pgp_key="" pgp_pass_file="" project_url=""
usage() {
  sed -n '/^# usage:/,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build_first=0 ;;
    --print-hashes) print_hashes=1 ;;
    --build-dir|--out|--project-url|--sign-cert|--sign-key|--sign-pass-file|--timestamp|--pgp-home|--pgp-key|--pgp-pass-file)
      [ $# -ge 2 ] || usage
      case $1 in
        --build-dir) build=$2 ;;
        --out) out=$2 ;;
        --project-url) project_url=$2 ;;
        --sign-cert) sign_cert=$2 ;;
        --sign-key) sign_key=$2 ;;
        --sign-pass-file) sign_pass_file=$2 ;;
        --timestamp) timestamp=$2 ;;
        --pgp-home) pgp_home=$2 ;;
        --pgp-key) pgp_key=$2 ;;
        --pgp-pass-file) pgp_pass_file=$2 ;;
      esac
      shift ;;
    *) usage ;;
  esac
  shift
done
case $project_url in
  "") ;;
  http://*|https://*) [[ $project_url =~ ^https?://[^[:space:]\<\>\"\'\&\\]+$ ]] \
    || { echo "bundle: --project-url: not a plain URL: $project_url" >&2; exit 2; } ;;
  *) echo "bundle: --project-url wants an http(s) URL, not $project_url" >&2; exit 2 ;;
esac
if [ -z "$sign_cert" ] && [ -n "$sign_key$sign_pass_file$timestamp" ]; then
  echo "bundle: --sign-key, --sign-pass-file and --timestamp need --sign-cert" >&2
  exit 2
fi
if [ -n "$pgp_home$pgp_key$pgp_pass_file" ] && { [ -z "$pgp_home" ] || [ -z "$pgp_key" ]; }; then
  echo "bundle: PGP signing needs both --pgp-home and --pgp-key" >&2
  exit 2
fi
for file in "$sign_cert" "$sign_key" "$sign_pass_file" "$pgp_pass_file"; do
  [ -z "$file" ] || [ -r "$file" ] || { echo "bundle: cannot read $file" >&2; exit 2; }
done
if [ -n "$pgp_home" ]; then
  pgp_home=$(cd "$pgp_home" && pwd) || { echo "bundle: no folder $pgp_home" >&2; exit 2; }
fi
# Secrets are read once into unexported variables and reach the signing
# tools only through a pipe, never an argument, a file or the environment.
first_line() { local line=""; IFS= read -r line <"$1" || true; printf '%s' "${line%$'\r'}"; }
sign_pass=${KESTRUN_SIGN_PASSWORD-} pgp_pass=${KESTRUN_PGP_PASSPHRASE-}
unset KESTRUN_SIGN_PASSWORD KESTRUN_PGP_PASSPHRASE
[ -z "$sign_pass_file" ] || sign_pass=$(first_line "$sign_pass_file")
[ -z "$pgp_pass_file" ] || pgp_pass=$(first_line "$pgp_pass_file")

version=$(head -n 1 "$root/VERSION")
name=kestrun-$version
case $version in
  [0-9]*.[0-9]*.[0-9]*-SNAPSHOT) release=0 ;;
  [0-9]*.[0-9]*.[0-9]*) release=1 ;;
  *) echo "bundle: VERSION holds '$version', not 1.2.3 or 1.2.3-SNAPSHOT" >&2; exit 1 ;;
esac

if [ "$build_first" = 1 ]; then
  bash "$root/scripts/setup.sh" >&2
  cmake -S "$root" -B "$build" -G Ninja -DKESTRUN_CROSS=ON >/dev/null
  # win64 and win32 are the cross trees: DLL, tests and tools of each arch.
  cmake --build "$build" --target kestrun_jar win64 win32 winarm64 >&2
fi

# Bundle name <- file in the build tree.
inputs=(
  "Kestrun-win32x86_64.dll=$build/cross-win64/build/Kestrun-win32x86_64.dll"
  "Kestrun-win32x86.dll=$build/cross-win32/build/Kestrun-win32x86.dll"
  "Kestrun-win32aarch64.dll=$build/cross-winarm64/build/Kestrun-win32aarch64.dll"
  "kestrun-inspect-x64.exe=$build/cross-win64/tools/inspect/kestrun-inspect.exe"
  "kestrun-inspect-x86.exe=$build/cross-win32/tools/inspect/kestrun-inspect.exe"
  "kestrun-inspect-arm64.exe=$build/cross-winarm64/tools/inspect/kestrun-inspect.exe"
  "kestrun.jar=$build/java/kestrun.jar"
  "kestrun-sources.jar=$build/java/kestrun-sources.jar"
  "README.md=$root/README.md"
  "CHANGELOG.md=$root/CHANGELOG.md"
  "LICENSE=$root/LICENSE"
)
for doc in "$root"/docs/*.md; do
  [ ! -f "$doc" ] || inputs+=("docs/${doc##*/}=$doc")
done
# The Maven repository: artifact file name <- file in the build tree.
group_path=net/orvek/vesk_orla/kestrun
maven_inputs=(
  "kestrun-$version.jar=$build/java/kestrun.jar"
  "kestrun-$version.pom=$build/java/kestrun.pom"
  "kestrun-$version-sources.jar=$build/java/kestrun-sources.jar"
  "kestrun-$version-javadoc.jar=$build/java/kestrun-javadoc.jar"
)
# The Windows binaries, whose SHA-256 a release's CHANGELOG entry lists.
binaries=()
for entry in "${inputs[@]}"; do
  case ${entry%%=*} in *.dll|*.exe) binaries+=("$entry") ;; esac
done
hash_list() {
  local entry
  for entry in "${binaries[@]}"; do
    echo "$(sha256sum <"${entry#*=}" | cut -c1-64)  ${entry%%=*}"
  done
}
if [ "$print_hashes" = 1 ]; then
  for entry in "${binaries[@]}"; do
    [ -f "${entry#*=}" ] || { echo "bundle: missing ${entry#*=}" >&2; exit 1; }
  done
  cat <<SECTION
### SHA-256 of the DLLs and the inspect tools

Built again from this entry's commit on Debian 12, as \`scripts/bundle.sh\`
builds them (before signing); any rebuild gives the same bytes:

\`\`\`
$(hash_list)
\`\`\`
SECTION
  exit 0
fi

missing=0
for entry in "${inputs[@]}" "${maven_inputs[@]}"; do
  if [ ! -f "${entry#*=}" ]; then
    echo "bundle: missing ${entry#*=}" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] || exit 1

# A release-numbered bundle must hold the bytes its CHANGELOG entry lists:
# every DLL listed, and every file listed the same.
if [ "$release" = 1 ]; then
  listed=$(awk -v heading="## [$version] - " '
    /^## \[/ { inside = index($0, heading) == 1 }
    inside && /^[0-9a-f]+  [^ ]+$/ && length($1) == 64 { print }' "$root/CHANGELOG.md")
  if [ -z "$listed" ]; then
    echo "bundle: CHANGELOG.md lists no SHA-256 for $version; a release needs them (scripts/bundle.sh --print-hashes), a build between releases a -SNAPSHOT VERSION" >&2
    exit 1
  fi
  built=$(hash_list)
  differ=""
  while read -r sum file; do
    case $file in *.dll|*.exe) ;; *) continue ;; esac
    ours=$(printf '%s\n' "$built" | awk -v f="$file" '$2 == f { print $1 }')
    if [ -z "$ours" ]; then
      differ+=$'\n'"  $file: listed ($sum), but not in this bundle"
    elif [ "$ours" != "$sum" ]; then
      differ+=$'\n'"  $file: built $ours, listed $sum"
    fi
  done <<<"$listed"
  while read -r sum file; do
    case $file in
      *.dll) printf '%s\n' "$listed" | awk -v f="$file" '$2 == f { found = 1 } END { exit !found }' \
        || differ+=$'\n'"  $file: built $sum, not listed" ;;
    esac
  done <<<"$built"
  if [ -n "$differ" ]; then
    echo "bundle: refusing to make the $version bundle: its files are not those CHANGELOG.md lists for $version:$differ" >&2
    exit 1
  fi
fi

# The pom's home page and source repository: --project-url, else the git
# remote's web address. A remote that is no public address (a path, a
# file:// URL) names none, and the pom then has neither.
remote=$(git -C "$root" remote get-url origin 2>/dev/null \
  || git -C "$root" remote get-url "$(git -C "$root" remote 2>/dev/null | head -n 1)" 2>/dev/null || true)
web=""
case $remote in
  https://*|http://*) web=${remote%.git} ;;
  ssh://*@*/*) web=${remote#ssh://*@}; web=https://${web%.git} ;;
  *@*:*) web=${remote#*@}; web=https://${web%%:*}/${web#*:}; web=${web%.git} ;;
esac
# A web address with a user (or a token) in it is not for publishing.
[[ $web =~ ^https?://[^[:space:]\<\>\"\'\&\\@]+$ ]] || web=""
project_url=${project_url:-$web}
# Clone over ssh where the remote does; else the web address.
scm_connection=$project_url
case $remote in
  http*) ;;
  *) [ -z "$web" ] || [[ ! $remote =~ ^[^[:space:]\<\>\"\'\&\\]+$ ]] || scm_connection=$remote ;;
esac
if [ -z "$project_url" ]; then
  echo "bundle: no --project-url and no public git remote: the pom has no <url> or <scm>"
fi
# The build's pom, with <url> and <scm> before its <licenses> when known.
with_project_url() {
  awk -v url="$project_url" -v scm="$scm_connection" '
    url != "" && /^  <licenses>/ {
      print "  <url>" url "</url>"
      print "  <scm>"
      print "    <url>" url "</url>"
      print "    <connection>scm:git:" scm "</connection>"
      print "    <developerConnection>scm:git:" scm "</developerConnection>"
      print "  </scm>"
    }
    { print }'
}

# The commit's time, so a rebuild of the same commit stamps the same.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 946684800)}

# Runs a step quietly; on failure shows its output and stops.
quietly() {
  local log=$1; shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}
# Authenticode: each Windows binary is signed into a scratch folder, and the
# jars are built again there around the signed DLLs.
if [ -n "$sign_cert" ]; then
  command -v osslsigncode >/dev/null || { echo "bundle: no osslsigncode (scripts/setup.sh)" >&2; exit 1; }
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-bundle.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  mkdir "$scratch/signed"
  if [ -n "$sign_key" ]; then
    credentials=(-certs "$sign_cert" -key "$sign_key")
  else
    credentials=(-pkcs12 "$sign_cert")
  fi
  [ -z "$sign_pass" ] || credentials+=(-readpass /dev/fd/3)
  # A time-stamp server makes each signature unique; without one the signing
  # time is the commit's and the same inputs sign to the same bytes.
  if [ -n "$timestamp" ]; then when=(-ts "$timestamp"); else when=(-time "$stamp"); fi
  echo "bundle: signing the DLLs and the inspect tools (Authenticode, SHA-256)"
  for i in "${!inputs[@]}"; do
    file=${inputs[$i]%%=*}
    case $file in *.dll|*.exe) ;; *) continue ;; esac
    quietly "$scratch/sign.log" osslsigncode sign "${credentials[@]}" -h sha256 -n Kestrun \
      "${when[@]}" -in "${inputs[$i]#*=}" -out "$scratch/signed/$file" 3< <(printf '%s' "$sign_pass") \
      || { echo "bundle: could not sign $file" >&2; exit 1; }
    inputs[$i]=$file=$scratch/signed/$file
  done
  echo "bundle: building the jars around the signed DLLs"
  natives="windows-x86_64=$scratch/signed/Kestrun-win32x86_64.dll"
  natives+=";windows-x86=$scratch/signed/Kestrun-win32x86.dll"
  natives+=";windows-aarch64=$scratch/signed/Kestrun-win32aarch64.dll"
  quietly "$scratch/jar.log" cmake -S "$root" -B "$scratch/jar" -G Ninja -DKESTRUN_CROSS=OFF \
    -DKESTRUN_QUALITY=OFF -DKESTRUN_DIST_DIR="$scratch/dist" "-DKESTRUN_NATIVES=$natives"
  quietly "$scratch/jar.log" cmake --build "$scratch/jar" --target kestrun_jar
  inputs=("${inputs[@]/"=$build/java/"/"=$scratch/jar/java/"}")
  maven_inputs=("${maven_inputs[@]/"=$build/java/"/"=$scratch/jar/java/"}")
fi

# PGP: a detached, ASCII-armoured signature of FILE as FILE.asc. Its time is
# the commit's, or the signing key's if that is younger, so the same key
# signs the same file to the same bytes.
pgp_sign() {
  local passphrase=()
  [ -z "$pgp_pass" ] || passphrase=(--passphrase-fd 3)
  quietly "$pgp_log" gpg --homedir "$pgp_home" --batch --yes --no-tty --pinentry-mode loopback \
    "${passphrase[@]}" --faked-system-time "$pgp_time!" --local-user "$pgp_key" \
    --armor --detach-sign --output "$1.asc" "$1" 3< <(printf '%s' "$pgp_pass") \
    || { echo "bundle: could not PGP-sign ${1##*/}" >&2; exit 1; }
}
if [ -n "$pgp_key" ]; then
  command -v gpg >/dev/null || { echo "bundle: no gpg (scripts/setup.sh)" >&2; exit 1; }
  key_time=$(gpg --homedir "$pgp_home" --batch --with-colons --list-secret-keys "$pgp_key" 2>/dev/null \
    | awk -F: '($1 == "sec" || $1 == "ssb") && $12 ~ /s/ { print $6 }' | sort -n | tail -n 1)
  if [ -z "$key_time" ]; then
    echo "bundle: no secret signing key $pgp_key in $pgp_home" >&2
    exit 1
  fi
  pgp_time=$((key_time > stamp ? key_time : stamp))
  pgp_log=$(mktemp "${TMPDIR:-/tmp}/kestrun-pgp.XXXXXX")
  trap 'rm -rf "${scratch-}" "$pgp_log"' EXIT
fi

mkdir -p "$out"
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir "$stage"
mkdir "$stage/docs"
for entry in "${inputs[@]}"; do
  cp "${entry#*=}" "$stage/${entry%%=*}"
done

# Maven needs a .sha1 and a .md5 beside each file, and the metadata file that
# lists the versions; its time stamp is the commit's.
artifact=$stage/maven/$group_path/$version
mkdir -p "$artifact"
# The SBOM names the files as they ship, signed when they are.
sbom=$name-cyclonedx.json
commit=$(git -C "$root" rev-parse HEAD 2>/dev/null || echo unknown)
tools=("$(command -v cmake)" "$(command -v zip)")
[ -z "$sign_cert" ] || tools+=("$(command -v osslsigncode)")
[ -z "$pgp_key" ] || tools+=("$(command -v gpg)")
python3 "$root/scripts/sbom.py" --bundle "$stage" --build "$build" --version "$version" \
  --commit "$commit" --epoch "$stamp" --out "$stage/$sbom" "${tools[@]/#/--tool=}"
maven_inputs+=("kestrun-$version-cyclonedx.json=$stage/$sbom")

for entry in "${maven_inputs[@]}"; do
  case $entry in
    *.pom=*) with_project_url <"${entry#*=}" >"$artifact/${entry%%=*}" ;;
    *) cp "${entry#*=}" "$artifact/${entry%%=*}" ;;
  esac
done
updated=$(TZ=UTC date -d "@$stamp" +%Y%m%d%H%M%S)
# A snapshot is no release: Maven must not take it for the latest one.
release_line=""
[ "$release" = 0 ] || release_line=$'\n'"    <release>$version</release>"
cat >"$stage/maven/$group_path/maven-metadata.xml" <<METADATA
<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>net.orvek.vesk_orla</groupId>
  <artifactId>kestrun</artifactId>
  <versioning>
    <latest>$version</latest>$release_line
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

if [ -n "$pgp_key" ]; then
  echo "bundle: signing the Maven artifacts and SHA256SUMS (PGP)"
  for entry in "${maven_inputs[@]}"; do
    pgp_sign "$artifact/${entry%%=*}"
  done
  gpg --homedir "$pgp_home" --batch --armor --export-options export-minimal --export "$pgp_key" \
    >"$stage/kestrun-pgp-key.asc" 2>"$pgp_log"
  [ -s "$stage/kestrun-pgp-key.asc" ] || { echo "bundle: could not export $pgp_key" >&2; exit 1; }
fi

(cd "$stage" && LC_ALL=C find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort \
  | xargs sha256sum) >"$stage/SHA256SUMS"
[ -z "$pgp_key" ] || pgp_sign "$stage/SHA256SUMS"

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
