// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "board/boardview.h"
#include "nowplaying/trackview.h"
#include "platform/base/async.h"

#include <QMainWindow>

class QAction;
class QLabel;
class QMenu;

namespace platform {
class Canvas;
class ChasingArrows;
class ModeTimer;
class MoviePlayer;
} // namespace platform

// The big-lettering display: title and artist in two large labels, the rating
// stars, a busy indicator, and the globe with the eight listening-board labels.
class FrmMain : public QMainWindow, public nowplaying::TrackView, public mdlWebInterface::BoardView
{
    Q_OBJECT
public:
    FrmMain();

    // Controls in creation order; later ones lie in front of earlier ones.
    platform::ModeTimer *tmrGetCurData = nullptr;
    platform::ChasingArrows *Working = nullptr;
    platform::MoviePlayer *MovieStar = nullptr;
    platform::ModeTimer *tmr2FullScreen = nullptr;
    QLabel *lblAnzeige01 = nullptr;
    QLabel *lblAnzeige02 = nullptr;
    platform::Canvas *imgGlobus = nullptr;
    platform::ModeTimer *tmrExchange = nullptr;
    QLabel *lblSeeModeNick = nullptr;
    QLabel *lblSeeModeInterpret = nullptr;
    QLabel *lblSeeModeTitel = nullptr;
    QLabel *lblSeeModeLabelVon = nullptr;
    QLabel *lblSeeModeLabelBenutzernformationen = nullptr;
    QLabel *lblSeeModeOrt = nullptr;
    QLabel *lblSeeModeLand = nullptr;
    QLabel *lblSeeModeAIMNick = nullptr;

    QMenu *FileMenu() const;
    QAction *mnuEinstellungen() const;
    QAction *FileQuit() const;

    // The eight listening-board labels, in the order they are always handled.
    QList<QLabel *> seeModeLabels() const;

    void Open();
    void Resized();
    bool KeyDown(const QString &key);
    void Maximize();
    void tmrGetCurData_Action();
    void tmr2FullScreen_Action();
    void tmrExchange_Action();
    platform::Task<bool> mnuEinstellungen_Action();

    // What a track tick and an exchange cycle show.
    void showBusy(bool busy) override;
    void showTitle(const QString &text) override;
    void showArtist(const QString &text) override;
    void stopStars() override;
    void showStars(bool visible) override;
    void setStarsMovie(int stars) override;
    void playStars() override;
    void showBoard(const QStringList &texts) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createControls();
    void armFullScreenTimer();

    // What a track tick and an exchange cycle show, for as long as the window
    // exists.
    platform::Installed<nowplaying::TrackView> m_trackShown = nowplaying::trackView.install(this);
    platform::Installed<mdlWebInterface::BoardView> m_boardShown = mdlWebInterface::boardView.install(this);
};

// The one main window, created (and opened) on first use; closing it ends it.
FrmMain *frmMain();
// The main window if one exists, without creating it.
FrmMain *existingFrmMain();
