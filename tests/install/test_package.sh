#!/usr/bin/env bash
# The Debian package as a user meets it: built by scripts/package, accepted by
# lintian, installed with apt, its program played from the keyboard, then
# purged with nothing of it left behind and the user's own files untouched.
# Usage: test_package.sh <build dir>    (exits 77, skipped, without root)
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || { echo "installing a package needs root or sudo without a password"; exit 77; }
    SUDO="sudo -n"
fi
# Installing is machine-wide: one package test at a time.
exec 9>/tmp/vestrana-package-test.lock
flock -w 900 9

deb=$("$source_dir/scripts/package" "$build" | tail -n 1)
[ -f "$deb" ] || { echo "scripts/package printed no package: $deb"; exit 1; }
case $deb in "$source_dir"/vestrana_*.deb) ;; *) echo "the package is not in the checkout: $deb"; exit 1 ;; esac

# No error, and every warning explained in the package's overrides.
lintian --fail-on error,warning --display-level '>=warning' "$deb"
echo "lintian: clean"

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's#^\./#/#')
for f in /usr/bin/vestrana /usr/lib/vestrana/libvestrana_media.so /usr/lib/vestrana/vestrana-reminder \
         /usr/share/applications/ro.vestrana.Vestrana.desktop /usr/share/metainfo/ro.vestrana.Vestrana.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/ro.vestrana.Vestrana.svg \
         /usr/share/icons/hicolor/256x256/apps/ro.vestrana.Vestrana.png \
         /usr/share/doc/vestrana/copyright /usr/share/doc/vestrana/changelog.Debian.gz \
         /usr/share/man/man1/vestrana.1.gz /usr/share/man/ro/man1/vestrana.1.gz \
         /usr/share/lintian/overrides/vestrana; do
    grep -qx "$f" <<<"$contents" || { echo "not in the package: $f"; exit 1; }
done
# The run-time libraries come from dpkg-shlibdeps, the QML modules by name.
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6quick6 libqt6multimedia6 libavcodec59 libc6 qml6-module-qtquick-controls; do
    grep -q "\b$d\b" <<<"$depends" || { echo "Depends lacks $d: $depends"; exit 1; }
done

purge() { $SUDO dpkg --purge vestrana >/dev/null 2>&1 || true; }
purge
trap purge EXIT
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
files=$(dpkg-query -L vestrana)

# One version everywhere: the package, the program, the software centre's newest release.
version=$(dpkg-deb -f "$deb" Version)
version=${version%-*}
[ "$(/usr/bin/vestrana --version)" = "vestrana $version" ] || { echo "vestrana --version: $(/usr/bin/vestrana --version), package: $version"; exit 1; }
release=$(grep -o '<release version="[^"]*" date="[^"]*"' /usr/share/metainfo/ro.vestrana.Vestrana.metainfo.xml | head -n 1)
[[ $release =~ ^\<release\ version=\"$version\"\ date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"$ ]] || { echo "newest release: $release, package: $version"; exit 1; }
man -l /usr/share/man/man1/vestrana.1.gz 2>&1 | grep -q -- --version || { echo "the man page does not show"; exit 1; }
echo "installed: vestrana $version"

if [ -n "${DISPLAY:-}" ]; then
    VESTRANA_BIN=/usr/bin/vestrana VESTRANA_SOURCE_DIR="$source_dir" \
        /usr/bin/python3 "$source_dir/tests/install/keyboard_session.py"
fi

# A user's own files: settings, journal, the reminder's login entry and state.
# Purging is the package's business only; none of these may go with it.
user=$(mktemp -d)
mkdir -p "$user/home/.config/vestrana" "$user/home/.config/autostart" "$user/home/.local/share/vestrana"
user_files=("$user/home/.config/vestrana/preferences.json" "$user/home/.config/autostart/ro.vestrana.Vestrana.desktop"
            "$user/home/.local/share/vestrana/journal.sqlite" "$user/home/.local/share/vestrana/reminder.json")
for f in "${user_files[@]}"; do echo "{}" >"$f"; done
control=$(mktemp -d)
dpkg-deb -e "$deb" "$control"
for script in "$control"/preinst "$control"/postinst "$control"/prerm "$control"/postrm; do
    if [ -e "$script" ] && grep -nE 'home|HOME|\.config|\.local|XDG_|autostart' "$script"; then
        echo "$(basename "$script") reaches into users' folders"; exit 1
    fi
done
rm -rf "$control"

trap - EXIT
$SUDO env HOME="$user/home" dpkg --purge vestrana >/dev/null
for f in "${user_files[@]}"; do
    [ -f "$f" ] || { echo "purge removed the user's $f"; exit 1; }
done
rm -rf "$user"
if dpkg-query -W -f='${db:Status-Abbrev}' vestrana 2>/dev/null | grep -q '^.i'; then
    echo "still installed after purge"; exit 1
fi
left=()
while IFS= read -r f; do
    # Shared folders (/usr/share/man, ...) stay; nothing of the package's own may.
    if [ -e "$f" ] && { [ ! -d "$f" ] || [[ $f == */vestrana ]]; }; then
        left+=("$f")
    fi
done <<<"$files"
[ ${#left[@]} -eq 0 ] || { echo "left after purge: ${left[*]}"; exit 1; }
echo "purged: nothing left"
