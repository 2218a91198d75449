#!/usr/bin/env bash
# Builds the Debian package from the build folder into a scratch folder and checks it: its name,
# version and library dependencies, the files a desktop needs, lintian (no error), the desktop
# entry and AppStream metadata validators, the manual page, and the packaged program itself.
# Usage: debian_package_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

metainfo=usr/share/metainfo/org.tarnwick.Tarnwick.metainfo.xml
desktop_file=usr/share/applications/tarnwick.desktop
manpage=usr/share/man/man1/tarnwick.1.gz

(cd "$build" && cpack -G DEB -B "$scratch" > "$scratch/cpack.log") ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=$scratch/tarnwick_2.0-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch")"

[ "$(dpkg-deb -f "$deb" Package)" = tarnwick ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 2.0-1 ] || fail "version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libzip4 libarchive13 libunarr1; do
    [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done

recommends=$(dpkg-deb -f "$deb" Recommends)
for package in xdg-utils python3-nautilus; do
    [[ $recommends == *"$package"* ]] || fail "Recommends lacks $package: $recommends"
done

dpkg-deb -x "$deb" "$scratch/root"
for file in usr/bin/tarnwick usr/libexec/tarnwick/tarnwick-engine-host \
    "$desktop_file" "$metainfo" "$manpage" \
    usr/share/icons/hicolor/48x48/apps/tarnwick.png usr/share/doc/tarnwick/copyright \
    usr/share/doc/tarnwick/changelog.Debian.gz \
    usr/share/kio/servicemenus/tarnwick-unpack.desktop \
    usr/share/kio/servicemenus/tarnwick-create-zip.desktop \
    usr/share/nemo/actions/tarnwick-unpack.nemo_action \
    usr/share/nemo/actions/tarnwick-create-zip.nemo_action \
    usr/libexec/thunar-archive-plugin/tarnwick.tap \
    usr/share/nautilus-python/extensions/tarnwick.py \
    usr/share/tarnwick/translations/tarnwick_de.qm usr/share/tarnwick/translations/tarnwick_ru.qm; do
    [ -f "$scratch/root/$file" ] || fail "package lacks /$file"
done

copyright=$scratch/root/usr/share/doc/tarnwick/copyright
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "copyright is not in the machine-readable format"
grep -Pzq 'Files: \*\nCopyright: [^\n]*\nLicense: GPL-3\+\n' "$copyright" ||
    fail "copyright does not put our files under GPL-3+"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$scratch/root/$metainfo" ||
    fail "metainfo does not name GPL-3.0-or-later"

lintian --fail-on error "$deb" || fail "lintian reports errors"
desktop-file-validate "$scratch/root/$desktop_file" || fail "desktop entry"
for menu in "$scratch"/root/usr/share/kio/servicemenus/*.desktop; do
    desktop-file-validate "$menu" || fail "service menu $(basename "$menu")"
done
[ -x "$scratch/root/usr/libexec/thunar-archive-plugin/tarnwick.tap" ] || fail "tarnwick.tap"
[ -x "$scratch/root/usr/libexec/tarnwick/tarnwick-engine-host" ] || fail "tarnwick-engine-host"
appstreamcli validate --no-net "$scratch/root/$metainfo" || fail "AppStream metadata"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$scratch/root/$manpage" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "manual page: $warnings"

# The packaged program is stripped: it must still start and answer without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/root/usr/bin/tarnwick" --version)
[ "$version" = "Tarnwick 2.0" ] || fail "packaged program printed: $version"
echo "Debian package: $(basename "$deb"), Depends: $depends"
