// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The MPRIS source against a hostile player, a copy of this program on the
// same session bus: a flood of change signals (how many requests it answers a
// second), and single signals of 32 MB in a used text, an unused one and a
// list of artists (this process's peak resident memory before and after).
// Each case has a fresh process, so one peak does not hide the next.
//   dbus-run-session -- bench_mpris_hostile
#include "nowplaying/mprisplayers.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString playerPath = u"/org/mpris/MediaPlayer2"_s;
constexpr int floodSeconds = 5;
constexpr qsizetype signalBytes = 32 * 1024 * 1024;

long peakKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    }
    return 0;
}

// A playing player that answers at once and counts the requests.
class Player : public QDBusVirtualObject
{
public:
    std::atomic<int> requests = 0;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != "GetAll"_L1)
            return false;
        ++requests;
        const QVariantMap metadata { { u"xesam:title"_s, u"Song"_s } };
        return connection.send(message.createReply(
            QVariant(QVariantMap { { u"PlaybackStatus"_s, u"Playing"_s }, { u"Metadata"_s, metadata } })));
    }
};

QDBusMessage changeSignal(const QVariantMap &changed, const QStringList &invalidated)
{
    auto signal = QDBusMessage::createSignal(playerPath, u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
    signal << u"org.mpris.MediaPlayer2.Player"_s << changed << invalidated;
    return signal;
}

// The player's side: "flood" or the name of the 32 MB entry.
int runPlayer(const QString &kind)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    Player player;
    bus.registerVirtualObject(playerPath, &player);
    bus.registerService(u"org.mpris.MediaPlayer2.hostile"_s);
    QTimer::singleShot(1000, [&] {
        if (kind != "flood"_L1) {
            QVariantMap metadata { { u"xesam:title"_s, u"Song"_s } };
            if (kind == "xesam:artist"_L1) // a D-Bus string of 8 characters takes 16 bytes
                metadata.insert(kind, QStringList(signalBytes / 16, u"Artist12"_s));
            else
                metadata.insert(kind, QString(signalBytes, u'a'));
            bus.send(changeSignal({ { u"Metadata"_s, metadata } }, {}));
            return;
        }
        static QElapsedTimer clock;
        static long sent = 0;
        clock.start();
        auto *batches = new QTimer(qApp);
        QObject::connect(batches, &QTimer::timeout, [&player, batches, &bus] {
            if (clock.elapsed() >= floodSeconds * 1000) {
                batches->stop();
                std::printf("flood: %.0f signals a second, %.1f requests a second\n", sent / double(floodSeconds),
                    player.requests / double(floodSeconds));
                std::fflush(stdout);
                qApp->quit();
                return;
            }
            for (int i = 0; i < 100; ++i, ++sent)
                bus.send(changeSignal({}, { u"Metadata"_s }));
        });
        batches->start(10);
    });
    return qApp->exec();
}

// The display's side: follows the players until the player quits or the
// signal has long been read.
int runListener(const QString &kind)
{
    nowplaying::MprisPlayers players;
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(QCoreApplication::applicationFilePath(), { u"--player"_s, kind });
    long before = 0;
    QTimer::singleShot(800, [&] { before = peakKilobytes(); });
    QTimer::singleShot(kind == "flood"_L1 ? (floodSeconds + 3) * 1000 : 5000, [&] {
        if (kind != "flood"_L1)
            std::printf("32 MB in %s: peak %ld kB before, %ld kB after\n", qUtf8Printable(kind), before,
                peakKilobytes());
        player.kill();
        player.waitForFinished(2000);
        qApp->quit();
    });
    return qApp->exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments.at(1) == "--player"_L1)
        return runPlayer(arguments.at(2));
    if (arguments.size() == 3 && arguments.at(1) == "--listener"_L1)
        return runListener(arguments.at(2));
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "needs a D-Bus session bus: run under dbus-run-session\n");
        return 1;
    }
    for (const QString &kind : { u"flood"_s, u"xesam:title"_s, u"xesam:comment"_s, u"xesam:artist"_s }) {
        QProcess listener;
        listener.setProcessChannelMode(QProcess::ForwardedChannels);
        listener.start(QCoreApplication::applicationFilePath(), { u"--listener"_s, kind });
        listener.waitForFinished(30000);
    }
    return 0;
}
