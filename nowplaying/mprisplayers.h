// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QDBusMessage;
class QDBusPendingCall;

namespace nowplaying {

// What the three player scripts answer: the title, the artist, and the rating
// as decimal text 0 to 100 in steps of 20 (empty when the player gives none).
struct PlayerAnswers
{
    QString title;
    QString artist;
    QString rating;

    friend bool operator==(const PlayerAnswers &, const PlayerAnswers &) = default;
};

// The MPRIS players on a D-Bus connection, followed through their signals and
// kept in memory, so that asking costs nothing while the track stays. Every
// call is asynchronous: a player that hangs delays nothing, and its last
// known state stands.
class MprisPlayers : public QObject
{
    Q_OBJECT
public:
    // How long a call to the bus may take, and how long the first scan waits
    // for each player.
    static constexpr int callTimeoutMs = 500;
    // How long a request for a player's properties stays open: a busy player
    // (a large library loading) is taken whenever it answers, and a player
    // has at most one request open.
    static constexpr int queryTimeoutMs = 25000;
    // A player whose request failed before it ever answered is asked again
    // after 1 s, 2 s, 4 s ... this many times; after that only a signal of
    // its own makes it asked again.
    static constexpr int firstRetryMs = 1000;
    static constexpr int retries = 6;
    // A player's change signals lead to at most one request for its
    // properties in this time: the first at once, the rest together at its
    // end, so a player that floods the bus with signals is asked a few times
    // a second and never once per signal.
    static constexpr int minimumAskIntervalMs = 250;
    // Texts are cut to this many code points where they enter: the display
    // never shows a text of 32000 characters or more, and a cut one is still
    // too long to be shown, as the whole would have been.
    static constexpr qsizetype textLimit = 32001;

    explicit MprisPlayers(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    // The answers of one player, all three from the same: a playing player,
    // else a paused one, and among equals the one whose state changed last.
    // All empty when there is no such player or it gives no metadata.
    PlayerAnswers current() const;
    // The bus name of the player current() answers for; empty without one.
    QString currentName() const;

    // True once the players that ran at start have answered or timed out.
    bool isScanDone() const { return m_scanDone; }

signals:
    // Emitted once, when isScanDone() becomes true.
    void scanDone();
    // A player appeared with its state, changed its state or vanished: the
    // answers may differ now.
    void changed();

private slots:
    void onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);
    void onPropertiesChanged(const QDBusMessage &message);

private:
    struct Player
    {
        QString owner; // the unique bus name that sends its signals
        QString kind; // which program it is, from its well-known name
        QString status;
        PlayerAnswers answers;
        quint64 stateChange = 0; // larger: its status changed later
        bool answered = false; // it answered a request for all its properties
        bool asking = false; // such a request is on its way
        bool askQueued = false; // one is to be sent once the interval since the last has passed
        qint64 lastAskedMs = -1; // when the last request was sent, by m_clock
        int retriesDone = 0;
    };

    QHash<QString, Player>::const_iterator chosenPlayer() const;
    void listNames();
    void askOwner(const QString &name);
    void addPlayer(const QString &name, const QString &owner, bool partOfScan);
    void askProperties(const QString &name, bool partOfScan = false);
    void askAgainLater(const QString &name);
    void askSoon(const QString &name);
    void takeProperties(Player &player, const QVariant &properties);
    void takeStatus(Player &player, const QString &status);
    void whenFinished(const QDBusPendingCall &call, std::function<void(const QDBusMessage &reply)> handle);
    void scanCallFinished();

    QDBusConnection m_bus;
    QElapsedTimer m_clock;
    QHash<QString, Player> m_players; // by well-known name
    quint64 m_stateChanges = 0;
    int m_scanCallsOpen = 1; // the list of names, then each player found in it
    bool m_scanDone = false;
};

} // namespace nowplaying
