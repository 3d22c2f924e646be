// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "nowplaying/trackchange.h"

#include "app/mdlglobal.h"
#include "nowplaying/playerqueries.h"
#include "nowplaying/trackview.h"
#include "platform/base/text.h"

namespace nowplaying {

namespace {

platform::Task<> showTrack(const QString &title, const QString &artist)
{
    if (TrackView *view = trackView.provider()) {
        view->showTitle(QLatin1Char('"') + title.trimmed() + QLatin1Char('"'));
        view->showArtist(artist.trimmed());
    }
    co_await GetCurRating();
}

platform::Task<> updateTrack()
{
    beginTick();
    const QString title = co_await GetCurSong();
    const QString artist = co_await GetCurInterpret();
    if (platform::quitting() || !NewSong(artist, title))
        co_return;

    if (TrackView *view = trackView.provider())
        view->showBusy(true);
    mdlGlobal.CurSong = title;
    mdlGlobal.CurInterpret = artist;
    if (title.size() < displayLimit && artist.size() < displayLimit)
        co_await showTrack(title, artist);
    // The rating script let the event loop run: the window may be gone.
    if (TrackView *view = trackView.provider())
        view->showBusy(false);
}

} // namespace

platform::Task<> MakeTitel()
{
    // The queries wait for the player while the timer goes on; a tick that
    // comes meanwhile is skipped rather than stacked up.
    static bool running = false;
    if (running)
        co_return;
    running = true;
    co_await updateTrack();
    running = false;
}

bool NewSong(const QString &artist, const QString &title)
{
    const QString key = artist + QStringLiteral(" - ") + title;
    if (platform::textEquals(key, mdlGlobal.LastSong))
        return false;
    mdlGlobal.LastSong = key;
    return true;
}

platform::Task<> GetCurRating()
{
    const QString answer = co_await AScurRating({});
    TrackView *view = trackView.provider();
    if (platform::quitting() || !view)
        co_return;
    const qint32 rating = platform::truncateToInt32(platform::stringVal(answer));
    view->stopStars();
    view->showStars(true);
    switch (rating) {
    case 0:
        view->showStars(false);
        view->setStarsMovie(1);
        break;
    case 20:
    case 40:
    case 60:
    case 80:
    case 100:
        view->setStarsMovie(rating / 20);
        break;
    default:
        break;
    }
    if (rating > 0)
        view->playStars();
}

} // namespace nowplaying
