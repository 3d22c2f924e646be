#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Klangfeld developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages from the build tree into a throwaway folder, the
# program and the board server's kit, checks what they hold and need, and
# lets lintian judge them as Debian's archive would: an error or a warning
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
deb=$(echo "$out"/klangfeld_*.deb)
kit=$(echo "$out"/klangfeld-board_*_all.deb)
[ -f "$deb" ] && [ -f "$kit" ] || { echo "cpack made not both packages: $(ls "$out")" >&2; exit 1; }
echo "built $(basename "$deb") and $(basename "$kit")"

# The libraries come from dpkg-shlibdeps; without them the package would install
# on a system that cannot run it.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || { echo "FAIL: the Qt libraries are missing from Depends" >&2; exit 1; }
# Wayland desktops need Qt's Wayland plug-in, or the program runs on XWayland.
recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
grep -qw 'qt6-wayland' <<<"$recommends" || { echo "FAIL: qt6-wayland is not recommended" >&2; exit 1; }

# The kit: what a board's server needs beside MariaDB, where Debian looks for
# it and where docs/board-operations.md names it.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
depends=$(dpkg-deb -f "$kit" Depends)
recommends=$(dpkg-deb -f "$kit" Recommends)
echo "klangfeld-board Depends: $depends; Recommends: $recommends"
for package in mariadb-server db-util libpam-modules; do
    grep -qw -- "$package" <<<"$depends" || fail "klangfeld-board does not depend on $package"
done
for package in galera-4 haproxy mariadb-backup socat; do
    grep -qw -- "$package" <<<"$recommends" || fail "klangfeld-board does not recommend $package"
done
contents=$(dpkg-deb -c "$kit" | awk '{ print $1, $6 }')
while read -r mode path; do
    grep -qxF -- "$mode ./$path" <<<"$contents" || fail "klangfeld-board lacks $path ($mode)"
    # every file the package installs is named in the guide it ships
    [[ $path == usr/share/doc/* ]] || grep -qF -- "/${path#./}" "$(dirname "$0")/../docs/board-operations.md" ||
        fail "docs/board-operations.md does not name /$path"
done <<'EOF'
-rwxr-xr-x usr/libexec/klangfeld-board/board-xa-guard
-rwxr-xr-x usr/libexec/klangfeld-board/board-check
-rwxr-xr-x usr/libexec/klangfeld-board/board-pam
-rw-r--r-- lib/systemd/system/klangfeld-board-guard.service
-rw-r--r-- lib/systemd/system/klangfeld-board-check.socket
-rw-r--r-- lib/systemd/system/klangfeld-board-check@.service
-rw-r--r-- etc/mysql/mariadb.conf.d/60-klangfeld-board.cnf
-rw-r--r-- etc/pam.d/klangfeld-board
-rw-r--r-- usr/share/klangfeld-board/galera.cnf
-rw-r--r-- usr/share/klangfeld-board/haproxy.cfg
-rw-r--r-- usr/share/klangfeld-board/schema.sql
-rw-r--r-- usr/share/klangfeld-board/defences.sql
-rw-r--r-- usr/share/klangfeld-board/pam.sql
-rw-r--r-- usr/share/doc/klangfeld-board/board-operations.md
-rw-r--r-- usr/share/doc/klangfeld-board/copyright
EOF
# Nothing else in /etc: a Galera node's settings are copied there by hand,
# and HAProxy's configuration belongs to the package haproxy.
etc_files=$(grep -c ' ./etc/.*[^/]$' <<<"$contents")
[ "$etc_files" -eq 2 ] || fail "klangfeld-board installs $etc_files files in /etc, expected 2"
# dpkg keeps an administrator's changes to every file in /etc.
conffiles=$(dpkg-deb --info "$kit" conffiles)
[ "$conffiles" = $'/etc/mysql/mariadb.conf.d/60-klangfeld-board.cnf\n/etc/pam.d/klangfeld-board' ] ||
    fail "klangfeld-board's conffiles are: $conffiles"

# Root is fine here: lintian only reads the packages.
status=0
lintian --fail-on error,warning --display-info --info "$deb" "$kit" >"$out/lintian.log" 2>&1 || status=$?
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
