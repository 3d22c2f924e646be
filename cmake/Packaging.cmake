# SPDX-FileCopyrightText: 2026 The Klangfeld developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian packages, made by CPack from what `cmake --install` puts in place:
#   cmake --build build --target package     (or: cd build && cpack)
# gives build/klangfeld_<version>_<arch>.deb, the program, and
# build/klangfeld-board_<version>_all.deb, the kit for a board's server.

set(KLANGFELD_PACKAGE_MAINTAINER "The Klangfeld developers <developers@klangfeld.de>"
    CACHE STRING "Maintainer of the Debian package, as name <address>")

# What the program needs at run time that dpkg-shlibdeps cannot see in the
# binary, because Qt loads it as a plug-in or a script runs it.
set(klangfeld_runtime_packages
    "qt6-qpa-plugins"                                          # the window system plug-ins
    "libqt6sql6-mysql"                                         # QMYSQL, the listening board's driver
    # A voice for Ctrl+S that is heard: speech-dispatcher with espeak-ng.
    # Qt 6.4's flite plug-in stops after its first samples on PulseAudio.
    "qt6-speech-speechd-plugin"
    "speech-dispatcher-espeak-ng"
    # The stars' Wayland canvas asks Qt's platform interface for the window's
    # surface, an interface kept only within one Qt release.
    "qt6-base-abi (= ${Qt6_VERSION})")
# QCoro is used through its headers only (its tasks are templates), so it
# adds no run-time package.
list(JOIN klangfeld_runtime_packages ", " CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS)
# The window system plug-in for Wayland desktops; without it Qt falls back to
# XWayland where there is one.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "qt6-wayland")
# The example player scripts ask players through it.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "playerctl")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME klangfeld)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION sound)

# The kit for a board's server: scripts and settings only. The account's PAM
# login needs db_load and pam_userdb; a cluster needs Galera, HAProxy in
# front, and mariadb-backup with socat for its state transfers.
set(CPACK_DEBIAN_BOARD_PACKAGE_NAME klangfeld-board)
set(CPACK_DEBIAN_BOARD_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_BOARD_PACKAGE_SECTION database)
set(CPACK_DEBIAN_BOARD_PACKAGE_DEPENDS "mariadb-server (>= 1:10.5.2), db-util, libpam-modules")
set(CPACK_DEBIAN_BOARD_PACKAGE_RECOMMENDS "galera-4, haproxy, mariadb-backup, socat")
set(CPACK_DEBIAN_BOARD_PACKAGE_CONTROL_EXTRA "${KLANGFELD_BOARD_CONFFILES}")
set(CPACK_COMPONENTS_ALL program board)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME klangfeld)
set(CPACK_PACKAGE_VENDOR "The Klangfeld developers")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://klangfeld.de/")
set(CPACK_PACKAGE_CONTACT "${KLANGFELD_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "shows the playing track in huge letters
Klangfeld shows the title and artist of the track a music player is
playing in capitals that fill a black window, readable from across the room;
the track's rating sits below as a row of animated gold stars. It works with
every player that speaks MPRIS, and with any other through three small
scripts of one's own. It can speak the track aloud, and a listening mode
shares what is playing, with a nick name, city, country and messenger name,
with other listeners on a board kept in a MariaDB database.")
# Each package's own summary line leads its description; a summary for all
# would lead both.
set(CPACK_DEBIAN_BOARD_DESCRIPTION "server kit for Klangfeld's listening board
The listening mode of Klangfeld shares what is playing on a board kept in a
MariaDB database. This package holds what a host of such a board needs
beside MariaDB: the board's tables and defences, the settings for a single
server and for a node of a Galera cluster, the PAM service of the program's
account, the guard that runs beside the server, a health check for HAProxy
with a ready HAProxy configuration, and their systemd units.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

include(CPack)
