#!/usr/bin/env bash
# Installs into a temporary prefix and validates what a desktop would read.
# Usage: test_install.sh <build dir>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
id=ro.vestrana.Vestrana
module=$(find "$prefix" -name libvestrana_media.so -path '*/vestrana/*')
[ -n "$module" ] || { echo "missing after install: the media module"; exit 1; }
# FFmpeg and Qt Multimedia load with the first sound, not with the program.
if readelf -d "$prefix/bin/vestrana" | grep -E 'NEEDED.*(libav|Multimedia)'; then
    echo "the program links the audio libraries itself"; exit 1
fi
# The resident reminder waits all day: its own small program, without the window's libraries.
reminder=$(dirname "$module")/vestrana-reminder
[ -x "$reminder" ] || { echo "missing after install: the reminder program"; exit 1; }
if readelf -d "$reminder" | grep -E 'NEEDED.*(Gui|Qml|Quick|Multimedia|libav)'; then
    echo "the reminder program links the window's libraries"; exit 1
fi
for f in bin/vestrana share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/16x16/apps/$id.png \
         share/icons/hicolor/256x256/apps/$id.png; do
    [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml"
grep -q "^Icon=$id$" "$prefix/share/applications/$id.desktop"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml"
# Phone shells and software centres offer it on phones too.
grep -qx 'X-Purism-FormFactor=Workstation;Mobile;' "$prefix/share/applications/$id.desktop"
python3 - "$prefix/share/metainfo/$id.metainfo.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
lengths = [(e.get("compare"), e.text) for e in root.findall("recommends/display_length")]
controls = sorted(e.text for e in root.findall("supports/control"))
assert lengths == [("ge", "360")], f"display length: {lengths}"
assert controls == ["keyboard", "pointing", "touch"], f"controls: {controls}"
PY
# The manual pages and the software centre tell of the daily reminder and how it starts a session.
for page in man1/vestrana.1.gz ro/man1/vestrana.1.gz; do
    for option in '\-\-reminder' '\-\-start\-session'; do
        zgrep -qF -- ".B $option" "$prefix/share/man/$page" || { echo "$page does not describe $option"; exit 1; }
    done
done
grep -q '<li>primi un memento zilnic' "$prefix/share/metainfo/$id.metainfo.xml" \
    || { echo "the metainfo does not tell of the daily reminder"; exit 1; }
# The software centre shows the README's own screenshots.
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
images=$(grep -o '<image>[^<]*</image>' "$prefix/share/metainfo/$id.metainfo.xml" | sed 's#<image>\(.*\)</image>#\1#')
[ -n "$images" ] || { echo "the metainfo lists no screenshots"; exit 1; }
for url in $images; do
    case $url in https://*) ;; *) echo "not an https URL: $url"; exit 1 ;; esac
    file=docs/screenshots/$(basename "$url")
    [ -f "$source_dir/$file" ] || { echo "no such screenshot: $file"; exit 1; }
    grep -qF "($file)" "$source_dir/README.md" || { echo "the README does not show $file"; exit 1; }
done
echo "install layout ok"

# The installed program, loading its installed media module, driven from the keyboard.
if [ -n "${DISPLAY:-}" ]; then
    VESTRANA_BIN="$prefix/bin/vestrana" VESTRANA_SOURCE_DIR="$source_dir" \
        /usr/bin/python3 "$(dirname "$0")/keyboard_session.py"
fi
