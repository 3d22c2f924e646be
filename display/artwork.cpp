// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display/artwork.h"

#include "platform/gui/movie.h"

#include <QCoreApplication>
#include <QPointer>

// The resources live in the static core library, whose automatic registration
// the linker may drop; registering them by hand is harmless when it did not.
static void registerResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

QString pictureResource(int number)
{
    registerResources();
    return QStringLiteral(":/pictures/%1.png").arg(number);
}

QString movieResource(int number)
{
    registerResources();
    return QStringLiteral(":/movies/%1.gif").arg(number);
}

// Loads the movie on the first call and keeps it for the rest of the run; the
// application owns it, so it goes when the application does. The stars loop
// for as long as a track plays: read once, each step only paints what changed
// (about a megabyte per movie, frames and the picture shown).
platform::Movie *cachedMovie(QPointer<platform::Movie> &cache, int number)
{
    if (!cache) {
        auto *movie = new platform::Movie(movieResource(number), QCoreApplication::instance());
        if (!movie->isValid()) {
            delete movie;
            return nullptr;
        }
        cache = movie;
    }
    return cache;
}

} // namespace

const QPixmap &weltkugel()
{
    static QPixmap picture;
    if (picture.isNull())
        picture.load(pictureResource(168));
    return picture;
}

platform::Movie *Stars1()
{
    static QPointer<platform::Movie> movie;
    return cachedMovie(movie, 170);
}

platform::Movie *Stars2()
{
    static QPointer<platform::Movie> movie;
    return cachedMovie(movie, 171);
}

platform::Movie *Stars3()
{
    static QPointer<platform::Movie> movie;
    return cachedMovie(movie, 172);
}

platform::Movie *Stars4()
{
    static QPointer<platform::Movie> movie;
    return cachedMovie(movie, 169);
}

platform::Movie *Stars5()
{
    static QPointer<platform::Movie> movie;
    return cachedMovie(movie, 168);
}

// Every drawn size, so that a task bar or a window switcher takes the one that
// fits instead of shrinking the largest; X hands them all to the window
// manager (_NET_WM_ICON).
QIcon applicationIcon()
{
    registerResources();
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}
