#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Klangfeld developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree into a throwaway folder and
# lets lintian judge it as Debian's archive would: an error or a warning
# fails. Skipped (exit 77) where lintian is not installed.
#
#   deb_package.sh BUILD_DIR [CPACK]
set -euo pipefail

readonly build_dir=$1
readonly cpack=${2:-cpack}

command -v lintian >/dev/null || {
    echo "lintian is not installed; skipping (apt-get install lintian)"
    exit 77
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" ||
    { cat "$out/cpack.log" >&2; exit 1; }
packages=("$out"/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "cpack made no single .deb" >&2; exit 1; }
deb=${packages[0]}
echo "built $(basename "$deb")"

# The libraries come from dpkg-shlibdeps; without them the package would install
# on a system that cannot run it.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || { echo "FAIL: the Qt libraries are missing from Depends" >&2; exit 1; }
# Wayland desktops need Qt's Wayland plug-in, or the program runs on XWayland.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -qw 'qt6-wayland' <<<"$recommends" || { echo "FAIL: qt6-wayland is not recommended" >&2; exit 1; }

# Root is fine here: lintian only reads the package.
status=0
lintian --fail-on error,warning --display-info --info "$deb" >"$out/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$out/lintian.log" || true
[ "$status" -eq 0 ] || { echo "FAIL: lintian reports errors or warnings" >&2; exit 1; }
# lintian names a missing hardening flag only as information. A sanitized
# build goes without them (the sanitizers bring checks of their own).
if grep -q '^KLANGFELD_HARDENING:BOOL=ON' "$build_dir/CMakeCache.txt" &&
    ! grep -q '^KLANGFELD_SANITIZE:BOOL=ON' "$build_dir/CMakeCache.txt"; then
    ! grep -q '^I: .* hardening-' "$out/lintian.log" ||
        { echo "FAIL: the program is built without a hardening flag" >&2; exit 1; }
fi
echo "lintian found no error or warning"
