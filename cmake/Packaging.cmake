# SPDX-FileCopyrightText: 2026 The Klangfeld developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package, made by CPack from what `cmake --install` puts in place:
#   cmake --build build --target package     (or: cd build && cpack)
# gives build/klangfeld_<version>_<arch>.deb.

set(KLANGFELD_PACKAGE_MAINTAINER "The Klangfeld developers <developers@klangfeld.de>"
    CACHE STRING "Maintainer of the Debian package, as name <address>")

# What the program needs at run time that dpkg-shlibdeps cannot see in the
# binary, because Qt loads it as a plug-in or a script runs it.
set(klangfeld_runtime_packages
    "qt6-qpa-plugins"                                          # the window system plug-ins
    "libqt6sql6-mysql"                                         # QMYSQL, the listening board's driver
    "qt6-speech-flite-plugin | qt6-speech-speechd-plugin"      # a voice for Ctrl+S
    # The stars' Wayland canvas asks Qt's platform interface for the window's
    # surface, an interface kept only within one Qt release.
    "qt6-base-abi (= ${Qt6_VERSION})")
# QCoro is used through its headers only (its tasks are templates), so it
# adds no run-time package.
list(JOIN klangfeld_runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# The window system plug-in for Wayland desktops; without it Qt falls back to
# XWayland where there is one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# The example player scripts ask players through it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "playerctl")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME klangfeld)
set(CPACK_PACKAGE_VENDOR "The Klangfeld developers")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://klangfeld.de/")
set(CPACK_PACKAGE_CONTACT "${KLANGFELD_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows the playing track in huge letters")
set(CPACK_PACKAGE_DESCRIPTION
    "Klangfeld shows the title and artist of the track a music player is
playing in capitals that fill a black window, readable from across the room;
the track's rating sits below as a row of animated gold stars. It works with
every player that speaks MPRIS, and with any other through three small
scripts of one's own. It can speak the track aloud, and a listening mode
shares what is playing, with a nick name, city, country and messenger name,
with other listeners on a board kept in a MariaDB database.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

include(CPack)
