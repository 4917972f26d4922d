#!/usr/bin/env bash
# Fetches the source of Fathom, the Syzygy tablebase prober, as Debian
# packages it (source package "fathom", the version pinned below), checks it
# and unpacks it into DEST/src, where the build compiles it for each of its
# programs. apt-get fetches it from the archives this machine's apt already
# uses, through an apt configuration of its own under DEST (their binary
# entries turned into source entries): the system's configuration is left
# alone. apt checks the archive's signature and the files' hashes against
# it; the hashes are checked again here against the pinned ones. Nothing is
# fetched when DEST/src already holds the checked source.
# Usage: bash tools/fathom_source.sh DEST
set -eu
dest=$1
version=1.0+git.20190811.97fb5c-1
orig=fathom_1.0+git.20190811.97fb5c.orig.tar.gz
sums="20cc2532148b5091f82e03deed20869c3fdd56d2f8bbec81124b1b786c026238  fathom_${version}.dsc
389c12b2b2142ae38eea183dbb0ee1e9097bea2af23720d020bed23ef6e4339c  $orig
2f7928052d980d3761209ccdfc84162527b933c17fe520aaa2a592b778411053  fathom_${version}.debian.tar.xz"

mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
stamp="$dest/src/.checked-$version"
[ -f "$stamp" ] && exit 0

# One fetch at a time, should several trees be configured at once.
exec 9>"$dest/.lock"
flock 9 2>/dev/null || true
[ -f "$stamp" ] && exit 0

apt_dir="$dest/apt"
rm -rf "$apt_dir" "$dest/download"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
    "$dest/download"
# The system's binary entries, one-line and deb822 alike, as source entries.
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" \
        >"$apt_dir/sources.list.d/$(basename "$file" .list)-src.list"
done
for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    grep -Eq '^Types:.*[[:space:]]deb([[:space:]]|$)' "$file" || continue
    sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
done
apt_options=(-o Dir::Etc::sourcelist=/dev/null -o "Dir::Etc::sourceparts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o Dir::Etc::preferencesparts=/dev/null -o APT::Sandbox::User=root)
echo "fetching the source package fathom $version with apt-get"
apt-get -qq "${apt_options[@]}" update
(cd "$dest/download" && apt-get -qq "${apt_options[@]}" source --download-only "fathom=$version")
(cd "$dest/download" && echo "$sums" | sha256sum --check --quiet)

# The upstream tarball holds the whole source; Debian's part holds only its
# packaging (this version applies no patch).
rm -rf "$dest/src" "$dest/unpack"
mkdir -p "$dest/unpack"
tar -xzf "$dest/download/$orig" -C "$dest/unpack"
mv "$dest/unpack"/*/src "$dest/src"
rm -rf "$dest/unpack" "$apt_dir"
touch "$stamp"
echo "fathom $version unpacked in $dest/src"
