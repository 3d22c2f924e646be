// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The MPRIS source against a hostile player, a copy of this program on the
// same session bus: a flood of change signals (how many requests it answers a
// second), and single signals of 32 MB in a used text, an unused one and a
// list of artists (this process's peak resident memory before and after).
// Each case runs the MPRIS source and then a floor, the least a program that
// follows a player does: it takes every change signal and reads nothing of it.
// Each has a fresh process, so one peak does not hide the next.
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
#include <optional>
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

// Takes the players' change signals, as QtDBus hands them over, and nothing more.
class Floor : public QObject
{
    Q_OBJECT
public:
    Floor()
    {
        QDBusConnection::sessionBus().connect(QString(), playerPath, u"org.freedesktop.DBus.Properties"_s,
            u"PropertiesChanged"_s, this, SLOT(take(QDBusMessage)));
    }

public slots:
    void take(const QDBusMessage &) { }
};

// The display's side (or the floor): follows the players until the player
// quits or the signal has long been read.
int runListener(const QString &kind, bool floor)
{
    std::optional<nowplaying::MprisPlayers> players;
    std::optional<Floor> bare;
    if (floor)
        bare.emplace();
    else
        players.emplace();
    const char *who = floor ? "floor  " : "program";
    QProcess player;
    player.setProcessChannelMode(QProcess::ForwardedChannels);
    player.start(QCoreApplication::applicationFilePath(), { u"--player"_s, kind });
    long before = 0;
    QTimer::singleShot(800, [&] { before = peakKilobytes(); });
    QTimer::singleShot(kind == "flood"_L1 ? (floodSeconds + 3) * 1000 : 5000, [&] {
        const QString what = kind == "flood"_L1 ? kind : u"32 MB in "_s + kind;
        std::printf("%s, %s: peak %ld kB before, %ld kB after\n", who, qUtf8Printable(what), before, peakKilobytes());
        std::fflush(stdout);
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
    if (arguments.size() == 3 && (arguments.at(1) == "--listener"_L1 || arguments.at(1) == "--floor"_L1))
        return runListener(arguments.at(2), arguments.at(1) == "--floor"_L1);
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "needs a D-Bus session bus: run under dbus-run-session\n");
        return 1;
    }
    for (const QString &kind : { u"flood"_s, u"xesam:title"_s, u"xesam:comment"_s, u"xesam:artist"_s }) {
        for (const QString &side : { u"--listener"_s, u"--floor"_s }) {
            QProcess listener;
            listener.setProcessChannelMode(QProcess::ForwardedChannels);
            listener.start(QCoreApplication::applicationFilePath(), { side, kind });
            listener.waitForFinished(30000);
        }
    }
    return 0;
}

#include "bench_mpris_hostile.moc"
