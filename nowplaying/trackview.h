// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/seam.h"

#include <QString>

namespace nowplaying {

// What a track tick shows: the main window's two large labels, its busy
// indicator and its star player. The window installs itself while it exists.
class TrackView
{
public:
    virtual ~TrackView() = default;
    virtual void showBusy(bool busy) = 0;
    virtual void showTitle(const QString &text) = 0;
    virtual void showArtist(const QString &text) = 0;
    virtual void stopStars() = 0;
    virtual void showStars(bool visible) = 0;
    // The movie of 1 to 5 stars.
    virtual void setStarsMovie(int stars) = 0;
    virtual void playStars() = 0;
};

// The main window while it exists; a tick that finds none shows nothing.
inline platform::Seam<TrackView> trackView;

} // namespace nowplaying
