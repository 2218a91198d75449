#!/usr/bin/env bash
# Installs the build into a scratch prefix with stand-ins for update-desktop-database and
# update-mime-database that record how they were called: a live install runs both on the
# prefix, a staged one (DESTDIR) runs neither. Usage: install_hooks_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/bin"
for tool in update-desktop-database update-mime-database; do
    printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$scratch" > "$scratch/bin/$tool"
    chmod +x "$scratch/bin/$tool"
done
export PATH="$scratch/bin:$PATH"
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$scratch/prefix"
mkdir -p "$prefix/share/mime/packages"  # the prefix already has a MIME database
cmake --install "$build" --prefix "$prefix" > /dev/null
[ -f "$prefix/share/applications/tarnwick.desktop" ] || fail "no desktop file installed"
expected="update-desktop-database -q $prefix/share/applications
update-mime-database $prefix/share/mime"
[ "$(cat "$scratch/calls")" = "$expected" ] || fail "live install ran: $(cat "$scratch/calls")"

rm "$scratch/calls"
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr > /dev/null
[ -f "$scratch/stage/usr/share/applications/tarnwick.desktop" ] || fail "nothing staged"
[ ! -e "$scratch/calls" ] || fail "staged install ran: $(cat "$scratch/calls")"
echo "install hooks: live install refreshed both databases, staged install neither"
