#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Klangfeld developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a throwaway root, as a distribution's package build
# does, and checks the tree with the tools desktops and software centres use.
#
#   install_tree.sh BUILD_DIR [CMAKE]
set -euo pipefail

readonly build_dir=$1
readonly cmake=${2:-cmake}
readonly app_id=de.klangfeld.Klangfeld

for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream man:man-db file:file \
    Xvfb:xvfb xprop:x11-utils xwininfo:x11-utils; do
    command -v "${tool%%:*}" >/dev/null || {
        echo "needs ${tool%%:*}: apt-get install ${tool#*:} (tools/dev installs it)" >&2
        exit 1
    }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake" --install "$build_dir" --prefix /usr >/dev/null
readonly usr=$root/usr

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The desktop entry, and that what it names is installed.
desktop_file=$usr/share/applications/$app_id.desktop
if [ -f "$desktop_file" ]; then
    # It exits with success on warnings; a warning counts here as well.
    validation=$(desktop-file-validate "$desktop_file" 2>&1) || fail "desktop-file-validate rejects $app_id.desktop"
    [ -n "$validation" ] && echo "$validation"
    grep -qE ': (error|warning): ' <<<"$validation" && fail "desktop-file-validate warns about $app_id.desktop"
    grep -qx 'StartupNotify=true' "$desktop_file" || fail "the desktop entry does not ask for startup notification"
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop_file")
    [ -x "$usr/bin/$exec_name" ] || fail "Exec=$exec_name: no such program in /usr/bin"
    icon=$(sed -n 's/^Icon=//p' "$desktop_file")
    [ "$icon" = "$app_id" ] || fail "Icon=$icon, expected $app_id"
else
    fail "no desktop file $app_id.desktop"
fi

# The icon the desktop entry names, scalable and in sizes, each as big as its folder says.
icons=$usr/share/icons/hicolor
[ -f "$icons/scalable/apps/${icon:-}.svg" ] || fail "no scalable icon ${icon:-}.svg"
png_count=0
for png in "$icons"/*x*/apps/"${icon:-}".png; do
    [ -f "$png" ] || continue
    png_count=$((png_count + 1))
    size=$(basename "$(dirname "$(dirname "$png")")")
    file -b "$png" | grep -q "PNG image data, ${size/x/ x }," ||
        fail "$size icon is $(file -b "$png")"
done
[ "$png_count" -gt 0 ] || fail "no PNG icon ${icon:-}.png in the hicolor theme"

# The AppStream metadata, and that it points at this desktop entry and program.
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
if [ -f "$metainfo" ]; then
    # Every error and warning counts, pedantic checks included. Infos do not:
    # an older appstreamcli calls tags it does not know yet (<developer>) infos.
    validation=$(appstreamcli validate --no-net --no-color --pedantic "$metainfo" 2>&1) ||
        fail "appstreamcli rejects the metainfo"
    echo "$validation"
    grep -qE '^[EW]: ' <<<"$validation" && fail "appstreamcli reports errors or warnings in the metainfo"
    grep -q '<url type="homepage">' "$metainfo" || fail "the metainfo names no homepage"
    grep -q '<developer_name>' "$metainfo" && fail "the metainfo uses the deprecated <developer_name>"
    # The listening mode publishes nick, city, country and messenger name.
    for attribute in social-info social-location social-contacts; do
        grep -q "<content_attribute id=\"$attribute\">intense<" "$metainfo" ||
            fail "the content rating does not declare $attribute"
    done
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    grep -q "<binary>klangfeld</binary>" "$metainfo" || fail "the metainfo does not provide the binary klangfeld"
else
    fail "no metainfo $app_id.metainfo.xml"
fi

# The manual page, compressed, rendering without a warning.
manual=$usr/share/man/man1/klangfeld.1.gz
if [ -f "$manual" ]; then
    gzip -t "$manual" || fail "klangfeld.1.gz is not a valid gzip file"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>"$root/man-warnings") ||
        fail "man cannot render klangfeld.1"
    [ -s "$root/man-warnings" ] && fail "man warns: $(cat "$root/man-warnings")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT; do
        grep -q "^$section" <<<"$rendered" || fail "the manual page has no $section section"
    done
    # Whatever installed file or folder it names is in the package.
    for path in $(grep -oE '/usr/share/[^ ,;:()]*[^ ,;:().]' <<<"$rendered" | sort -u); do
        [ -e "$root$path" ] || fail "the manual page names $path, which is not installed"
    done
else
    fail "no manual page klangfeld.1.gz"
fi

# Licence, program and the example player scripts.
head -n 1 "$usr/share/doc/klangfeld/copyright" 2>/dev/null |
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "no machine-readable copyright file in /usr/share/doc/klangfeld"
[ -x "$usr/bin/klangfeld" ] || fail "no program /usr/bin/klangfeld"
for script in 168 169 170; do
    [ -x "$usr/share/doc/klangfeld/examples/scripts/$script" ] || fail "no example player script $script"
done
# What an operator needs to set up a board.
for file in schema.sql defences.sql pam.sql klangfeld-board.pam board-operations.md; do
    [ -f "$usr/share/doc/klangfeld/board/$file" ] || fail "no $file in /usr/share/doc/klangfeld/board"
done
# The program opens no documents, so it declares no file type to the desktop.
[ -d "$usr/share/mime" ] && fail "a MIME type is installed, but the program opens no files"
grep -q '^MimeType=' "$desktop_file" 2>/dev/null && fail "the desktop entry declares a MIME type"

# X11 docks tie a window to its launcher by the class of WM_CLASS, which the
# desktop entry names in StartupWMClass. The installed program on a display of
# its own, on its first run, with its window's class read back.
# A first start on a fresh machine may first build the font cache.
startup_wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file" 2>/dev/null)
if [ -z "$startup_wm_class" ]; then
    fail "the desktop entry has no StartupWMClass"
else
    mkdir "$root/config"
    wm_class=$(XDG_CONFIG_HOME=$root/config QT_QPA_PLATFORM=xcb timeout 100 "$(dirname "$0")/support/with-xvfb" \
        bash -c '"$1" & program=$!
            for _ in $(seq 600); do
                window=$(xwininfo -root -tree | awk "/\"Klangfeld - /{ print \$1; exit }")
                [ -n "$window" ] && break
                sleep 0.1
            done
            [ -n "$window" ] && xprop -id "$window" WM_CLASS
            kill "$program"; wait "$program"' _ "$usr/bin/klangfeld" 2>"$root/window.log" || true)
    echo "$wm_class"
    if ! grep -q "^WM_CLASS(STRING) = \"klangfeld\", \"$startup_wm_class\"\$" <<<"$wm_class"; then
        # What the X server and the program said, to tell why no window came.
        cat "$root/window.log" >&2
        fail "the window's WM_CLASS is not klangfeld, $startup_wm_class (StartupWMClass): ${wm_class:-no window}"
    fi
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed tree is complete"
