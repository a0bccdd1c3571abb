#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Lays the release bundle out twice from an already built tree and checks it:
# the exact file list, SHA256SUMS, that each file is the build's own (and of
# the right architecture), the Maven repository's checksums and metadata, the
# DLLs inside the jar, the version in the DLLs, the jar and the changelog,
# that the two zips are the same bytes, and that Vandrel in the bundled jar
# declares exactly the natives that each DLL exports; the SBOM against
# CycloneDX's own schema and the files; and, unsigned, that a
# release-numbered bundle is made only from the bytes its CHANGELOG lists.
# "signed" signs both runs with throwaway credentials made here (PKCS#12
# and password files, then PEM pair and environment) and checks the signatures.
# usage: check_bundle.sh SOURCE_DIR BUILD_DIR WORK_DIR JAVAP OBJDUMP [signed]
set -euo pipefail
src=$1 build=$2 work=$3 javap=$4 objdump=$5 signed=${6:-}

version=$(head -n 1 "$src/VERSION")
name=kestrun-$version
number=${version%-SNAPSHOT}
problems=0
problem() {
  echo "release: $*" >&2
  problems=$((problems + 1))
}

rm -rf "$work"
mkdir -p "$work/a" "$work/b"
signing_a=() signing_b=()
if [ -n "$signed" ]; then
  # Outside the build tree, and gone when the test ends.
  keys=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-keys.XXXXXX")
  trap 'gpgconf --homedir "$keys/gnupg" --kill all 2>/dev/null; gpgconf --homedir "$keys/verify" --kill all 2>/dev/null; rm -rf "$keys"' EXIT
  sign_password=$(openssl rand -hex 16) pgp_password=$(openssl rand -hex 16)
  (cd "$keys" && set -e
    echo "$sign_password" >sign.pass && echo "$pgp_password" >pgp.pass && mkdir -m 700 gnupg
    openssl req -x509 -newkey rsa:2048 -noenc -keyout ca.key -out ca.crt -days 2 -subj /CN=Test-CA \
      -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign
    openssl req -newkey rsa:2048 -noenc -keyout plain.key -out signer.csr -subj /CN=Test-Signer
    openssl x509 -req -in signer.csr -CA ca.crt -CAkey ca.key -set_serial 2 -days 2 -out signer.crt \
      -extfile <(printf 'keyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n')
    cat signer.crt ca.crt >chain.pem && openssl pkey -in plain.key -outform DER -out plain.der
    openssl pkey -in plain.key -aes256 -passout file:sign.pass -out signer.key
    openssl pkcs12 -export -inkey plain.key -in chain.pem -passout file:sign.pass -out signer.p12
    gpg --homedir gnupg --batch --pinentry-mode loopback --passphrase-file pgp.pass \
      --quick-gen-key "Kestrun Test <test@kestrun.invalid>" ed25519 sign never
  ) >"$work/keys.log" 2>&1 || { cat "$work/keys.log" >&2; exit 1; }
  fingerprint=$(gpg --homedir "$keys/gnupg" --with-colons -K 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
  pgp=(--pgp-home "$keys/gnupg" --pgp-key "$fingerprint")
  signing_a=(--sign-cert "$keys/signer.p12" --sign-pass-file "$keys/sign.pass" "${pgp[@]}" --pgp-pass-file "$keys/pgp.pass")
  signing_b=(--sign-cert "$keys/chain.pem" --sign-key "$keys/signer.key" "${pgp[@]}")
fi
home=https://kestrun.example.invalid/kestrun
(umask 022 && TZ=UTC "$src/scripts/bundle.sh" --no-build --build-dir "$build" --out "$work/a" \
  --project-url "$home" "${signing_a[@]}")
# The second run differs in everything the bundle must not depend on: wall
# clock (zip times have two-second steps), umask, time zone, output path;
# signed, also in the form of the credentials.
sleep 2
(umask 077 && TZ=Pacific/Chatham KESTRUN_SIGN_PASSWORD=${sign_password-} \
  KESTRUN_PGP_PASSPHRASE=${pgp_password-} "$src/scripts/bundle.sh" --no-build --build-dir "$build" \
  --out "$work/b" --project-url "$home" "${signing_b[@]}")
cmp "$work/a/$name.zip" "$work/b/$name.zip" || problem "two runs gave different zips"

dir=$work/a/$name
zip=$work/a/$name.zip
repo=maven/net/orvek/vesk_orla/kestrun
artifact=$repo/$version/kestrun-$version
maven_files=$(for f in "$artifact-cyclonedx.json" "$artifact-javadoc.jar" "$artifact-sources.jar" "$artifact.jar" \
  "$artifact.pom" "$repo/maven-metadata.xml"; do printf '%s\n' "$f" "$f.md5" "$f.sha1"; done)
signatures=""
if [ -n "$signed" ]; then
  signatures=$(printf '%s.asc\n' "$artifact-cyclonedx.json" "$artifact-javadoc.jar" "$artifact-sources.jar" "$artifact.jar" \
    "$artifact.pom" SHA256SUMS; echo kestrun-pgp-key.asc)
fi
docs=$(cd "$src" && ls docs/*.md)
expected=$(printf '%s\n' CHANGELOG.md Kestrun-win32aarch64.dll Kestrun-win32x86.dll Kestrun-win32x86_64.dll LICENSE README.md \
  SHA256SUMS "$name-cyclonedx.json" kestrun-inspect-arm64.exe kestrun-inspect-x64.exe kestrun-inspect-x86.exe kestrun-sources.jar kestrun.jar \
  "$maven_files" $signatures $docs | LC_ALL=C sort)

# Contents of the folder and of the zip: these files, nothing else, in
# order, regular files with mode 644.
actual=$(cd "$dir" && LC_ALL=C find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || problem "folder holds:
$actual"
entries=$(unzip -Z1 "$zip")
[ "$entries" = "$(printf '%s\n' "$expected" | sed "s|^|$name/|")" ] \
  || problem "zip entries:
$entries"
modes=$(unzip -Z "$zip" | awk -v n="$name/" 'index($NF, n) == 1 { print $1 }' | sort -u)
[ "$modes" = "-rw-r--r--" ] || problem "zip entry modes: $modes"
mkdir "$work/unzipped"
unzip -q "$zip" -d "$work/unzipped"
diff -r "$dir" "$work/unzipped/$name" >/dev/null || problem "zip content differs from the folder"

# Checksums: every other file, sorted, and all of them right.
listed=$(cut -c67- "$dir/SHA256SUMS")
[ "$listed" = "$(printf '%s\n' "$expected" | grep -vx 'SHA256SUMS\(\.asc\)\{0,1\}')" ] \
  || problem "SHA256SUMS lists:
$listed"
(cd "$dir" && sha256sum --quiet -c SHA256SUMS) || problem "SHA256SUMS does not verify"

# Each file is the build's own, and each Windows binary of its named arch.
# Signed, a binary is the build's own once its signature is taken off, and
# the signature verifies against the test CA; kestrun.jar holds the signed
# DLLs, checked below against its index.
same() { cmp -s "$1" "$dir/$2" || problem "$2 is not $1"; }
same_binary() {
  [ -n "$signed" ] || { same "$@"; return; }
  osslsigncode verify -CAfile "$keys/ca.crt" -in "$dir/$2" >"$work/verify.log" 2>&1 \
    && grep -q '^Message digest algorithm *: SHA256$' "$work/verify.log" \
    || problem "$2: no SHA-256 Authenticode signature that verifies: $(grep -i -m1 'fail\|error' "$work/verify.log")"
  rm -f "$work/unsigned"
  osslsigncode remove-signature -in "$dir/$2" -out "$work/unsigned" >/dev/null 2>&1 || true
  # Bar the PE checksum, which signing recomputes, and up to 7 bytes of zero
  # padding at the end, every byte must be the build's.
  local pe=$(($(od -An -tu4 -j 60 -N 4 "$1") + 88)) size=$(stat -c %s "$1")
  dd if="$1" of="$work/unsigned" bs=1 skip=$pe seek=$pe count=4 conv=notrunc status=none
  cmp -s "$1" <(head -c "$size" "$work/unsigned") && [ "$(stat -c %s "$work/unsigned")" -le $((size + 7)) ] \
    && [ -z "$(tail -c +$((size + 1)) "$work/unsigned" | tr -d '\0')" ] || problem "$2 without its signature is not $1"
}
same_binary "$build/cross-win64/build/Kestrun-win32x86_64.dll" Kestrun-win32x86_64.dll
same_binary "$build/cross-win32/build/Kestrun-win32x86.dll" Kestrun-win32x86.dll
same_binary "$build/cross-winarm64/build/Kestrun-win32aarch64.dll" Kestrun-win32aarch64.dll
same_binary "$build/cross-win64/tools/inspect/kestrun-inspect.exe" kestrun-inspect-x64.exe
same_binary "$build/cross-win32/tools/inspect/kestrun-inspect.exe" kestrun-inspect-x86.exe
same_binary "$build/cross-winarm64/tools/inspect/kestrun-inspect.exe" kestrun-inspect-arm64.exe
[ -n "$signed" ] || same "$build/java/kestrun.jar" kestrun.jar
same "$build/java/kestrun-sources.jar" kestrun-sources.jar
same "$src/README.md" README.md
same "$src/CHANGELOG.md" CHANGELOG.md
same "$src/LICENSE" LICENSE
for doc in $docs; do same "$src/$doc" "$doc"; done
same "$dir/kestrun.jar" "$artifact.jar"
same "$build/java/kestrun-sources.jar" "$artifact-sources.jar"
same "$build/java/kestrun-javadoc.jar" "$artifact-javadoc.jar"
# The pom is the build's plus the project's address, which the build does not know.
diff <(grep -v "^  <url>\|^  <scm>\|^  </scm>\|^    <url>\|^    <\(developerC\|c\)onnection>" "$dir/$artifact.pom") \
  "$build/java/kestrun.pom" >/dev/null || problem "$artifact.pom is not the build's pom and an address"
for f in $maven_files; do
  case $f in
    *.sha1) [ "$(cat "$dir/$f")" = "$(sha1sum <"$dir/${f%.sha1}" | cut -c1-40)" ] \
      || problem "$f does not match" ;;
    *.md5) [ "$(cat "$dir/$f")" = "$(md5sum <"$dir/${f%.md5}" | cut -c1-32)" ] \
      || problem "$f does not match" ;;
  esac
done
same "$dir/$name-cyclonedx.json" "$artifact-cyclonedx.json"
# A snapshot is never the repository's release.
release_line=$(grep -c "<release>$version</release>" "$dir/$repo/maven-metadata.xml" || true)
[ "$release_line" = "$([ "$number" = "$version" ] && echo 1 || echo 0)" ] \
  || problem "maven-metadata.xml: $release_line <release> lines for $version"
grep -q "<latest>$version</latest>" "$dir/$repo/maven-metadata.xml" || problem "maven-metadata.xml does not name $version"
grep -q "^  <version>$version</version>$" "$dir/$artifact.pom" || problem "the pom is not version $version"
for field in name description "url>$home</url" "connection>scm:git:$home<" "developerConnection>scm:git:$home<" \
  "name>Apache-2.0<" "url>https://www.apache.org/licenses/LICENSE-2.0.txt<" "name>The Kestrun team<"; do
  grep -q "<$field" "$dir/$artifact.pom" || problem "the pom has no <$field"
done

# The jar: each DLL in it is the bundle's byte for byte (the same files the
# Wine suite runs) and its SHA-256 is in the jar's index (a properties file
# or a class; signed, the unsigned DLLs' hashes are in neither), the
# manifest names the version, and every class is Java 8 bytecode (major
# version 52) but the module descriptor, which only Java 9 reads (53).
mkdir "$work/jar"
(cd "$work/jar" && unzip -q "$dir/kestrun.jar")
jar_natives=$work/jar/net/orvek/vesk_orla/networkinfo/natives
jar_dlls=$(cd "$jar_natives" && find . -name 'Kestrun-*.dll' | sed 's|^\./||' | LC_ALL=C sort)
[ "$(printf '%s\n' "$jar_dlls" | sed 's|.*/||' | LC_ALL=C sort)" = "$(cd "$dir" && LC_ALL=C ls Kestrun-*.dll)" ] \
  || problem "jar holds: $jar_dlls"
names_hash() { grep -rqiF --exclude='*.dll' "$(sha256sum <"$1" | cut -c1-64)" "$work/jar"; }
for entry in $jar_dlls; do
  cmp -s "$jar_natives/$entry" "$dir/${entry##*/}" || problem "jar $entry differs from ${entry##*/}"
  names_hash "$dir/${entry##*/}" || problem "the jar's index does not name the SHA-256 of ${entry##*/}"
done
if [ -n "$signed" ]; then
  for built in "$build"/cross-win*/build/Kestrun-*.dll; do
    ! names_hash "$built" || problem "the jar's index names the unsigned ${built##*/}"
  done
fi
if [ -f "$jar_natives/index.properties" ]; then
  grep -q "^version=$version$" "$jar_natives/index.properties" || problem "jar index: no version $version"
  indexed=$(sed -n 's/^\(windows-[a-z0-9_]*\)=\([0-9a-f]*\) \(.*\)$/\1\/\3 \2/p' \
    "$jar_natives/index.properties" | LC_ALL=C sort)
  [ "$indexed" = "$(for entry in $jar_dlls; do echo "$entry $(sha256sum <"$jar_natives/$entry" | cut -c1-64)"; done)" ] \
    || problem "jar index lists: $indexed"
fi
# Each jar carries the licence.
for jar in kestrun.jar kestrun-sources.jar "$artifact-javadoc.jar"; do
  cmp -s <(unzip -p "$dir/$jar" META-INF/LICENSE) "$src/LICENSE" || problem "$jar has no META-INF/LICENSE"
done
for entry in "Automatic-Module-Name: net.orvek.vesk_orla.networkinfo" \
  "Implementation-Title: Kestrun" "Implementation-Version: $version"; do
  tr -d '\r' <"$work/jar/META-INF/MANIFEST.MF" | grep -qx "$entry" || problem "manifest lacks $entry"
done
[ -f "$work/jar/META-INF/versions/9/module-info.class" ] || problem "jar holds no module descriptor"
while IFS= read -r class; do
  major=$(od -An -j7 -N1 -tu1 "$class" | tr -d ' ')
  want=52
  # The Java 9 layer (the descriptor, and classes that call Java 9 APIs) is
  # Java 9 bytecode; everything a Java 8 JVM loads stays Java 8.
  case ${class#"$work/jar/"} in META-INF/versions/9/*) want=53 ;; esac
  [ "$major" = "$want" ] || problem "${class#"$work/jar/"} is class file version $major, not $want"
done < <(find "$work/jar" -name '*.class')

format() { "$objdump" -f "$dir/$1" | sed -n 's/.*file format //p'; }
for f in Kestrun-win32x86_64.dll kestrun-inspect-x64.exe; do
  [ "$(format "$f")" = pei-x86-64 ] || problem "$f is $(format "$f"), not 64-bit"
done
for f in Kestrun-win32x86.dll kestrun-inspect-x86.exe; do
  [ "$(format "$f")" = pei-i386 ] || problem "$f is $(format "$f"), not 32-bit"
done
# binutils does not read ARM64 PE files; LLVM's tools do.
for f in Kestrun-win32aarch64.dll kestrun-inspect-arm64.exe; do
  arm64_format=$(llvm-objdump -f "$dir/$f" | sed -n 's/.*file format //p')
  [ "$arm64_format" = coff-arm64 ] || problem "$f is $arm64_format, not ARM64"
done
# The ARM64 tool is built without a C runtime of its own: it must need no
# DLL beyond those the x64 tool needs, all of which Windows on ARM64 ships.
imports() { llvm-objdump -p "$dir/$1" | sed -n 's/^ *DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort; }
[ "$(imports kestrun-inspect-arm64.exe)" = "$(imports kestrun-inspect-x64.exe)" ] \
  || problem "kestrun-inspect-arm64.exe imports $(imports kestrun-inspect-arm64.exe | xargs), the x64 tool $(imports kestrun-inspect-x64.exe | xargs)"

# The version: its number in each DLL's file properties (a snapshot's DLLs
# are those of the release it leads to), all of it in the diagnostics'
# first line, and as a changelog entry (a snapshot's under [Unreleased]).
for dll in Kestrun-win32x86_64.dll Kestrun-win32x86.dll Kestrun-win32aarch64.dll; do
  for key in FileVersion ProductVersion; do
    value=$(strings -el "$dir/$dll" | { grep -A1 -x "$key" || true; } | sed -n 2p)
    [ "$value" = "$number" ] || problem "$dll $key is '$value', bundle is $version"
  done
done
first_line=$("${javap%/javap}/java" -jar "$dir/kestrun.jar" 2>/dev/null | head -n 1 || true)
[ "$first_line" = "Kestrun $version" ] || problem "java -jar kestrun.jar begins '$first_line'"
if [ "$number" = "$version" ]; then
  grep -q "^## \[$version\] - [0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}$" "$dir/CHANGELOG.md" \
    || problem "CHANGELOG.md has no entry for $version"
else
  grep -qx "## \[Unreleased\]" "$dir/CHANGELOG.md" || problem "CHANGELOG.md has no [Unreleased] entry for $version"
fi

# The SBOM: valid by CycloneDX's own library, every hash the file's, no
# runtime dependency; its time the commit's, and what built each binary.
cyclonedx=$("$src/scripts/fetch_cyclonedx.sh") || problem "could not install CycloneDX's library"
[ -z "$cyclonedx" ] || node "$src/tests/release/cyclonedx/check_sbom.js" "$cyclonedx" "$dir/$name-cyclonedx.json" "$dir" \
  || problem "$name-cyclonedx.json does not check"
commit_time=$(TZ=UTC date -d "@$(git -C "$src" log -1 --format=%ct)" +%Y-%m-%dT%H:%M:%SZ)
grep -q "^    \"timestamp\": \"$commit_time\",$" "$dir/$name-cyclonedx.json" || problem "the SBOM's time is not the commit's, $commit_time"
for package in "g++-mingw-w64-x86-64-posix" "g++-mingw-w64-i686-posix" "binutils-mingw-w64-x86-64" "lld-16" \
  "mingw-w64-common" "openjdk-17-jdk-headless"; do
  grep -q "\"name\": \"$package\"," "$dir/$name-cyclonedx.json" \
    && grep -qF "\"purl\": \"pkg:deb/debian/$package@$(dpkg-query -W -f='${Version}' "$package" | sed 's/+/%2B/g; s/:/%3A/g')?" \
      "$dir/$name-cyclonedx.json" || problem "the SBOM does not name $package at its installed version"
done

# The natives of Vandrel under their JNI short names ('_' becomes '_1',
# '$' '_00024', the package's '/' '_'), against each DLL's export names.
class=net/orvek/vesk_orla/networkinfo/Vandrel
mangle() {
  printf '%s' "$1" | awk '{
    out = ""
    for (i = 1; i <= length($0); i++) {
      c = substr($0, i, 1)
      if (c ~ /[A-Za-z0-9]/) out = out c
      else if (c == "_") out = out "_1"
      else if (c == "/") out = out "_"
      else if (c == "$") out = out "_00024"
      else { print "unmappable character " c > "/dev/stderr"; exit 1 }
    }
    print out
  }'
}
methods=$("$javap" -p -cp "$dir/kestrun.jar" "${class//\//.}" \
  | sed -n 's/.* native .* \([^ ]*\)(.*/\1/p' | LC_ALL=C sort)
[ -n "$methods" ] || problem "javap found no native method in $class"
if [ -n "$(printf '%s\n' "$methods" | uniq -d)" ]; then
  problem "overloaded natives need long JNI names: $(printf '%s\n' "$methods" | uniq -d)"
fi
prefix=Java_$(mangle "$class")
natives=$(for m in $methods; do echo "${prefix}_$(mangle "$m")"; done | LC_ALL=C sort)
for dll in Kestrun-win32x86_64.dll Kestrun-win32x86.dll Kestrun-win32aarch64.dll; do
  if [ "$dll" = Kestrun-win32aarch64.dll ]; then
    exports=$(llvm-readobj --coff-exports "$dir/$dll" | sed -n 's/^ *Name: \(..*\)/\1/p' | LC_ALL=C sort)
  else
  exports=$("$objdump" -p "$dir/$dll" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
    table && /^[ \t]*\[ *[0-9]+\]/ { print $NF; next }
    table { table = 0 }' | LC_ALL=C sort)
  fi
  if [ "$exports" != "$natives" ]; then
    problem "$dll exports differ from the natives of $class:
$(diff <(printf '%s\n' "$natives") <(printf '%s\n' "$exports") | sed -n 's/^[<>]/&/p')
(< declared in the jar, > exported by the DLL)"
  fi
done

if [ -n "$signed" ]; then
  # One byte changed in a signed DLL's code: its signature must fail.
  for dll in Kestrun-win32x86_64.dll Kestrun-win32x86.dll Kestrun-win32aarch64.dll; do
    cp "$dir/$dll" "$work/altered.dll"
    at=$(($(stat -c %s "$dir/$dll") / 3)) byte=$(od -An -tu1 -j "$at" -N 1 "$dir/$dll")
    printf "\\$(printf %o $(((byte + 1) % 256)))" | dd of="$work/altered.dll" bs=1 seek="$at" conv=notrunc status=none
    ! osslsigncode verify -CAfile "$keys/ca.crt" -in "$work/altered.dll" >/dev/null 2>&1 \
      || problem "$dll with byte $at changed still verifies"
  done
  # Each .asc by the exported public key alone, in a fresh keyring.
  mkdir -m 700 "$keys/verify"
  gpg --homedir "$keys/verify" --batch --import "$dir/kestrun-pgp-key.asc" 2>/dev/null || problem "no public key"
  for asc in $(printf '%s\n' $signatures | grep -v kestrun-pgp-key); do
    gpg --homedir "$keys/verify" --batch --status-fd 1 --verify "$dir/$asc" "$dir/${asc%.asc}" 2>/dev/null \
      | grep -q "^\[GNUPG:\] VALIDSIG $fingerprint " || problem "$asc does not verify"
  done
  # No 32 bytes from the middle of a private key (its private exponent, or
  # the encrypted key material) or a password, in any file or jar entry.
  pieces=$( (for secret in "$keys/plain.der" "$keys/signer.p12" "$keys"/gnupg/private-keys-v1.d/*.key; do
    od -An -tx1 -v -j $(($(stat -c %s "$secret") / 2)) -N 32 "$secret" | tr -d ' \n'; echo; done
    printf '%s' "$sign_password" | od -An -tx1 | tr -d ' \n'; echo
    printf '%s' "$pgp_password" | od -An -tx1 | tr -d ' \n'; echo) )
  for jar in "$dir/kestrun.jar" "$dir/kestrun-sources.jar" "$dir/$artifact-javadoc.jar"; do
    mkdir -p "$work/jars" && unzip -q "$jar" -d "$work/jars/${jar##*/}"
  done
  find "$dir" "$work/jars" -type f -exec sh -c 'od -An -tx1 -v "$1" | tr -d " \n"; echo' - {} \; >"$work/hex"
  ! grep -qF "$pieces" "$work/hex" || problem "the bundle holds bytes of a test key or password"
fi

# A release-numbered bundle, from a scratch source tree outside any git
# checkout: refused while a file the CHANGELOG lists differs from the build
# (saying which), or while it lists none; made once the list is the one
# --print-hashes gives. Without git or --project-url its pom has no address.
if [ -z "$signed" ]; then
  fake=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-release.XXXXXX")
  trap 'rm -rf "$fake"' EXIT
  mkdir "$fake/scripts" "$fake/docs"
  cp "$src/scripts/bundle.sh" "$src/scripts/sbom.py" "$fake/scripts/"
  cp "$src/README.md" "$src/LICENSE" "$fake/" && cp "$src"/docs/*.md "$fake/docs/"
  echo 9.9.9 >"$fake/VERSION"
  release() {
    GIT_CEILING_DIRECTORIES=$(dirname "$fake") "$fake/scripts/bundle.sh" --no-build --build-dir "$build" \
      --out "$fake/out" "$@" >"$work/release.log" 2>&1
  }
  changelog() { printf '# Changelog\n\n## [9.9.9] - 2026-01-01\n\n%s\n\n## [1.0.0] - 2025-01-01\n' "$1" >"$fake/CHANGELOG.md"; }
  section=$(release --print-hashes && cat "$work/release.log") || problem "--print-hashes: $(cat "$work/release.log")"
  arm64_sum=$(sha256sum <"$build/cross-winarm64/build/Kestrun-win32aarch64.dll" | cut -c1-64)
  zeros=0000000000000000000000000000000000000000000000000000000000000000
  changelog "${section/$arm64_sum/$zeros}"
  ! release || problem "made a 9.9.9 bundle whose ARM64 DLL is not the one listed"
  grep -q "^  Kestrun-win32aarch64.dll: built $arm64_sum, listed $zeros$" "$work/release.log" \
    || problem "the refusal does not name the ARM64 DLL: $(cat "$work/release.log")"
  changelog "No list."
  ! release || problem "made a 9.9.9 bundle for which the CHANGELOG lists no SHA-256"
  changelog "$section"
  [ "$(printf '%s\n' "$section" | grep -c '^[0-9a-f]\{64\}  ')" = "$(ls "$dir" | grep -c '\.\(dll\|exe\)$')" ] \
    || problem "--print-hashes does not list each DLL and inspect tool: $section"
  if release; then
    made=$fake/out/kestrun-9.9.9/$repo
    grep -q "<release>9.9.9</release>" "$made/maven-metadata.xml" || problem "9.9.9's maven-metadata.xml names no release"
    ! grep -q "^  <url>\|<scm>" "$made/9.9.9/kestrun-9.9.9.pom" || problem "the pom names an address though none was given"
    grep -q "^bundle: no --project-url and no public git remote" "$work/release.log" || problem "no line says the pom has no address"
  else
    problem "no 9.9.9 bundle from the files its CHANGELOG lists: $(cat "$work/release.log")"
  fi
fi

if [ "$problems" -ne 0 ]; then
  echo "release: $problems problems in $dir" >&2
  exit 1
fi
echo "release: $name.zip: $(printf '%s\n' "$expected" | wc -l) files, $(echo "$natives" | wc -l) natives in each DLL, repeatable${signed:+, signed}"
