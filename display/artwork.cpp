// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display/artwork.h"

#include <QCoreApplication>
#include <QMovie>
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
// application owns it, so it goes when the application does.
QMovie *cachedMovie(QPointer<QMovie> &cache, int number)
{
    if (!cache) {
        auto *movie = new QMovie(movieResource(number), QByteArray(), QCoreApplication::instance());
        if (!movie->isValid()) {
            delete movie;
            return nullptr;
        }
        // The stars loop for as long as a track plays: the frames decoded in
        // the first loop are played from memory ever after, at about half the
        // CPU, for some 7 MB per movie that has played.
        movie->setCacheMode(QMovie::CacheAll);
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

QMovie *Stars1()
{
    static QPointer<QMovie> movie;
    return cachedMovie(movie, 170);
}

QMovie *Stars2()
{
    static QPointer<QMovie> movie;
    return cachedMovie(movie, 171);
}

QMovie *Stars3()
{
    static QPointer<QMovie> movie;
    return cachedMovie(movie, 172);
}

QMovie *Stars4()
{
    static QPointer<QMovie> movie;
    return cachedMovie(movie, 169);
}

QMovie *Stars5()
{
    static QPointer<QMovie> movie;
    return cachedMovie(movie, 168);
}

QIcon applicationIcon()
{
    registerResources();
    return QIcon(QStringLiteral(":/icons/de.klangfeld.Klangfeld.png"));
}
