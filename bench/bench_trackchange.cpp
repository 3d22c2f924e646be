// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Cost of a track change shown: a player of this process's own, on a second
// connection to the session bus, changes title, artist and rating (one and
// five stars in turn); once the change has arrived, the program's track tick
// finds it, and the window is painted. CPU time per change, from the tick to
// the painted labels, and, apart, what receiving the change over the bus
// cost. bench_floor change measures two bare labels getting new texts.
//   dbus-run-session -- bench_trackchange [changes, 20 if not given]
#include "app/mdlglobal.h"
#include "cputime.h"
#include "display/frmmain.h"
#include "nowplaying/trackchange.h"
#include "platform/gui/controls.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QString playerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A playing MPRIS player that answers GetAll and announces each new track.
class Player : public QDBusVirtualObject
{
public:
    explicit Player(QDBusConnection bus)
        : m_bus(std::move(bus))
    { }

    void play(const QString &title, const QString &artist, double rating)
    {
        m_metadata
            = { { QStringLiteral("xesam:title"), title }, { QStringLiteral("xesam:artist"), QStringList { artist } },
                  { QStringLiteral("xesam:userRating"), rating } };
        auto signal = QDBusMessage::createSignal(playerPath, propertiesInterface, QStringLiteral("PropertiesChanged"));
        signal << playerInterface << QVariantMap { { QStringLiteral("Metadata"), m_metadata } } << QStringList();
        m_bus.send(signal);
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != propertiesInterface || message.member() != QStringLiteral("GetAll"))
            return false;
        connection.send(message.createReply(QVariantMap { { QStringLiteral("Metadata"), m_metadata },
            { QStringLiteral("PlaybackStatus"), QStringLiteral("Playing") } }));
        return true;
    }

private:
    QDBusConnection m_bus;
    QVariantMap m_metadata;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // No scripts of the user's: the program answers from the players.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("player"));
    Player player(bus);
    if (!bus.registerVirtualObject(playerPath, &player)
        || !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.benchplayer"))) {
        std::fprintf(stderr, "no session bus to play on\n");
        return 1;
    }

    FrmMain *window = frmMain();
    window->tmrGetCurData->setMode(platform::ModeTimer::Off);
    window->tmrExchange->setMode(platform::ModeTimer::Off);
    window->show();

    const char *const titles[] = { "Blue Morning", "First Light" };
    const char *const artists[] = { "Quiet Harbour", "Second Wind" };
    const double ratings[] = { 0.2, 1.0 };
    double shown = 0;
    double received = 0;
    for (int step = 0; step <= changes + 1; ++step) {
        const double beforeBus = bench::cpuMs();
        player.play(QString::fromLatin1(titles[step % 2]), QString::fromLatin1(artists[step % 2]), ratings[step % 2]);
        bench::runEventLoopFor(50);
        bench::PaintCounter painted;
        window->lblAnzeige02->installEventFilter(&painted);
        const double beforeTick = bench::cpuMs();
        QCoro::waitFor(nowplaying::MakeTitel());
        bench::runUntilPainted(painted);
        const double after = bench::cpuMs();
        window->lblAnzeige02->removeEventFilter(&painted);
        // The first two set up the players and draw the glyphs into the cache.
        if (step > 1) {
            received += beforeTick - beforeBus;
            shown += after - beforeTick;
        }
        bench::runEventLoopFor(250);
    }
    std::printf("showing %s - %s\n", qUtf8Printable(mdlGlobal.CurInterpret), qUtf8Printable(mdlGlobal.CurSong));
    std::printf("received over the bus (with 50 ms of the event loop) %.3f ms/change\n", received / changes);
    std::printf("program change %.3f ms/change\n", shown / changes);
    return 0;
}
