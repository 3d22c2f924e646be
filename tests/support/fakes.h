// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Recording stand-ins for what the program reaches through its seams, and
// the windows' own message boxes for a test that wants to see them.

#include "board/boardview.h"
#include "nowplaying/trackview.h"
#include "platform/base/messagebox.h"
#include "platform/base/seam.h"
#include "platform/base/speech.h"
#include "platform/gui/dialogs.h"

#include <QStringList>

#include <memory>

// Keeps the texts of the message boxes instead of showing them.
class RecordedMessageBoxes : public platform::MessageBoxes
{
public:
    explicit RecordedMessageBoxes(QStringList *texts)
        : m_texts(texts)
    { }
    platform::Task<> show(const QString &text) override
    {
        m_texts->append(text);
        co_return;
    }
    void showNotice(const QString &, const QString &text) override { m_texts->append(text); }
    void closeNotice(const QString &) override { }

private:
    QStringList *m_texts;
};

// The windows' message boxes in place for as long as it lives.
struct WindowMessageBoxesShown
{
    const std::unique_ptr<platform::MessageBoxes> boxes = platform::windowMessageBoxes();
    const platform::Installed<platform::MessageBoxes> shown = platform::messageBoxes.install(boxes.get());
};

// Keeps what is said instead of saying it.
class RecordingSpeech : public platform::Speech
{
public:
    void say(const QString &text) override { spoken.append(text); }

    QStringList spoken;
};

// What a track tick shows, one line per call, in order.
class RecordingTrackView : public nowplaying::TrackView
{
public:
    void showBusy(bool busy) override { calls.append(QStringLiteral("busy %1").arg(busy)); }
    void showTitle(const QString &text) override { calls.append(QStringLiteral("title ") + text); }
    void showArtist(const QString &text) override { calls.append(QStringLiteral("artist ") + text); }
    void stopStars() override { calls.append(QStringLiteral("stop stars")); }
    void showStars(bool visible) override { calls.append(QStringLiteral("show stars %1").arg(visible)); }
    void setStarsMovie(int stars) override { calls.append(QStringLiteral("stars movie %1").arg(stars)); }
    void playStars() override { calls.append(QStringLiteral("play stars")); }

    QStringList calls;
};

// The globe's eight labels as an exchange cycle last showed them.
class RecordingBoardView : public mdlWebInterface::BoardView
{
public:
    void showBoard(const QStringList &texts) override
    {
        shown = texts;
        ++showings;
    }

    QStringList shown;
    int showings = 0;
};
