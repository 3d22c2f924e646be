#pragma once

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
class FrmMain : public QMainWindow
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
    bool mnuEinstellungen_Action();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createControls();
    void armFullScreenTimer();

    bool m_trackTickRunning = false;
};

// The one main window, created (and opened) on first use; closing it ends it.
FrmMain *frmMain();
// The main window if one exists, without creating it.
FrmMain *existingFrmMain();
