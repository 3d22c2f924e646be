// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "nowplaying/mprisplayers.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

namespace nowplaying {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString playerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString playerPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

bool isPlayerName(const QString &name)
{
    return name.startsWith(playerPrefix);
}

// A player's texts are read from its D-Bus message as they are needed: an
// entry of a dictionary that the program does not use is skipped undecoded,
// a list of artists is read only as far as it can be shown, and every text is
// cut as soon as it is read, so a huge message costs no more than the largest
// text it holds that is used.

// Calls read(key, entry) for each entry of a dictionary of variants ("a{sv}",
// which QtDBus leaves undecoded in a QDBusArgument), `entry` standing at the
// entry's variant; whatever read() leaves unread is skipped.
template<typename Read>
void forEachEntry(const QVariant &value, Read read)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return;
    const auto dictionary = value.value<QDBusArgument>();
    if (dictionary.currentSignature() != QLatin1String("a{sv}"))
        return;
    dictionary.beginMap();
    while (!dictionary.atEnd()) {
        dictionary.beginMapEntry();
        QString key;
        dictionary >> key;
        read(key, dictionary);
        dictionary.endMapEntry();
    }
    dictionary.endMap();
}

// The value of the variant at `entry`, decoded.
QVariant variantValue(const QDBusArgument &entry)
{
    QDBusVariant value;
    entry >> value;
    return value.variant();
}

bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A player's kind: the part of its bus name after the prefix and before any
// instance suffix ("vlc" of "org.mpris.MediaPlayer2.vlc.instance4711").
QString playerKind(const QString &name)
{
    return name.mid(playerPrefix.size()).section(QLatin1Char('.'), 0, 0);
}

// Players that send a rating for every track, a neutral default for one nobody
// rated, which is then read as no rating at all: Quod Libet sends its default
// rating, 0.5 unless changed in its preferences (a track rated exactly that
// shows no stars either). The others send 0, a negative value or nothing for
// an unrated track.
struct NeutralRating
{
    QLatin1StringView kind;
    double unrated;
};
constexpr NeutralRating neutralRatings[] = { { QLatin1StringView("quodlibet"), 0.5 } };

bool isUnrated(const QString &kind, double rating)
{
    return std::any_of(std::begin(neutralRatings), std::end(neutralRatings),
        [&](const NeutralRating &neutral) { return kind == neutral.kind && rating == neutral.unrated; });
}

// xesam:userRating runs from 0.0 to 1.0; the nearest whole star, as one of
// 0, 20, ... 100, so that every rating shows its stars. Some players send
// 0 to 100 instead: a value above 1 up to 100 is read as percent. Anything
// else (negative, above 100, infinite, not a number) fits no scale and gives
// no stars, as does a player's neutral default for an unrated track.
QString ratingText(const QVariant &userRating, const QString &kind)
{
    if (!isNumber(userRating))
        return {};
    double rating = userRating.toDouble();
    if (!(rating >= 0 && rating <= 100) || isUnrated(kind, rating))
        return {};
    if (rating > 1)
        rating /= 100;
    const int stars = int(std::floor(rating * 5 + 0.5));
    return QString::number(stars * 20);
}

// The first `limit` code points of a text, so that a surrogate pair is never
// split and the display form keeps its length.
QString firstCodePoints(const QString &text, qsizetype limit)
{
    qsizetype end = 0;
    for (qsizetype count = 0; end < text.size() && count < limit; ++count)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate() ? 2 : 1;
    return text.first(end);
}

// xesam:artist is a list; several artists are joined as playerctl joins them,
// but only until the text is too long to be shown, and the names after that
// are never decoded. Some players send a single string instead. QDBusArgument
// has no call to enter a variant, but beginStructure() enters any container,
// a variant too.
QString artistText(const QDBusArgument &entry)
{
    // A code point takes at most two UTF-16 units: this many always hold
    // enough of them.
    constexpr qsizetype enoughUnits = 2 * MprisPlayers::textLimit;
    QString joined;
    entry.beginStructure();
    const QString signature = entry.currentSignature();
    if (signature == QLatin1String("s")) {
        entry >> joined;
    } else if (signature == QLatin1String("as")) {
        entry.beginArray();
        while (!entry.atEnd() && joined.size() < enoughUnits) {
            QString name;
            entry >> name;
            if (!joined.isEmpty())
                joined += QStringLiteral(", ");
            joined += QStringView(name).first(std::min(name.size(), enoughUnits));
        }
        entry.endArray();
    }
    entry.endStructure();
    return firstCodePoints(joined, MprisPlayers::textLimit);
}

QString stringValue(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QString>()
        ? firstCodePoints(value.toString(), MprisPlayers::textLimit)
        : QString();
}

PlayerAnswers answersFrom(const QVariant &metadata, const QString &kind)
{
    PlayerAnswers answers;
    forEachEntry(metadata, [&](const QString &key, const QDBusArgument &entry) {
        if (key == QLatin1String("xesam:title"))
            answers.title = stringValue(variantValue(entry));
        else if (key == QLatin1String("xesam:artist"))
            answers.artist = artistText(entry);
        else if (key == QLatin1String("xesam:userRating"))
            answers.rating = ratingText(variantValue(entry), kind);
    });
    return answers;
}

int statusRank(const QString &status)
{
    if (status == QLatin1String("Playing"))
        return 2;
    if (status == QLatin1String("Paused"))
        return 1;
    return 0;
}

} // namespace

MprisPlayers::MprisPlayers(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    m_clock.start();
    // Both signals are subscribed to before the names are listed: the bus
    // handles one connection's messages in order, so no player slips through.
    m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
        SLOT(onNameOwnerChanged(QString, QString, QString)));
    m_bus.connect(QString(), playerPath, propertiesInterface, QStringLiteral("PropertiesChanged"), { playerInterface },
        QString(), this, SLOT(onPropertiesChanged(QDBusMessage)));
    listNames();
}

QHash<QString, MprisPlayers::Player>::const_iterator MprisPlayers::chosenPlayer() const
{
    auto chosen = m_players.cend();
    for (auto player = m_players.cbegin(); player != m_players.cend(); ++player) {
        const int rank = statusRank(player->status);
        if (rank == 0)
            continue;
        if (chosen == m_players.cend() || rank > statusRank(chosen->status)
            || (rank == statusRank(chosen->status) && player->stateChange > chosen->stateChange))
            chosen = player;
    }
    return chosen;
}

PlayerAnswers MprisPlayers::current() const
{
    const auto chosen = chosenPlayer();
    return chosen != m_players.cend() ? chosen->answers : PlayerAnswers {};
}

QString MprisPlayers::currentName() const
{
    const auto chosen = chosenPlayer();
    return chosen != m_players.cend() ? chosen.key() : QString();
}

void MprisPlayers::listNames()
{
    if (!m_bus.isConnected()) {
        scanCallFinished();
        return;
    }
    const auto call = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames"));
    whenFinished(m_bus.asyncCall(call, callTimeoutMs), [this](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            for (const QString &name : reply.arguments().constFirst().toStringList()) {
                if (isPlayerName(name)) {
                    ++m_scanCallsOpen;
                    askOwner(name);
                }
            }
        }
        scanCallFinished();
    });
}

void MprisPlayers::askOwner(const QString &name)
{
    auto call = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetNameOwner"));
    call << name;
    whenFinished(m_bus.asyncCall(call, callTimeoutMs), [this, name](const QDBusMessage &reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            addPlayer(name, reply.arguments().constFirst().toString(), true);
        else
            scanCallFinished(); // it quit meanwhile
    });
}

void MprisPlayers::onNameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    if (!isPlayerName(name))
        return;
    if (!oldOwner.isEmpty() && m_players.remove(name))
        emit changed();
    if (!newOwner.isEmpty())
        addPlayer(name, newOwner, false);
}

void MprisPlayers::addPlayer(const QString &name, const QString &owner, bool partOfScan)
{
    const auto known = m_players.constFind(name);
    if (known != m_players.constEnd() && known->owner == owner) {
        // Seen through its signal while the scan asked for its owner.
        if (partOfScan)
            scanCallFinished();
        return;
    }
    Player player;
    player.owner = owner;
    player.kind = playerKind(name);
    m_players.insert(name, player);
    askProperties(name, partOfScan);
}

void MprisPlayers::askProperties(const QString &name, bool partOfScan)
{
    Player &asked = m_players[name];
    if (asked.asking) {
        if (partOfScan)
            scanCallFinished();
        return;
    }
    auto call = QDBusMessage::createMethodCall(name, playerPath, propertiesInterface, QStringLiteral("GetAll"));
    call << playerInterface;
    asked.asking = true;
    asked.lastAskedMs = m_clock.elapsed();
    const QString owner = asked.owner;
    // The scan waits for a player no longer than for any other call; a
    // slower answer is still taken when it comes.
    auto scanPart = std::make_shared<bool>(partOfScan);
    const auto endScanPart = [this, scanPart] {
        if (std::exchange(*scanPart, false))
            scanCallFinished();
    };
    if (partOfScan)
        QTimer::singleShot(callTimeoutMs, this, endScanPart);
    whenFinished(m_bus.asyncCall(call, queryTimeoutMs), [this, name, owner, endScanPart](const QDBusMessage &reply) {
        const auto player = m_players.find(name);
        if (player != m_players.end() && player->owner == owner) {
            player->asking = false;
            // A signal that came before this reply was sent before it, so the
            // reply is the newer state.
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                player->answered = true;
                takeProperties(*player, reply.arguments().constFirst());
                emit changed();
            } else if (!player->answered) {
                askAgainLater(name);
            }
        }
        endScanPart();
    });
}

void MprisPlayers::askAgainLater(const QString &name)
{
    Player &player = m_players[name];
    if (player.retriesDone >= retries)
        return;
    const int delayMs = firstRetryMs << player.retriesDone++;
    QTimer::singleShot(delayMs, this, [this, name, owner = player.owner] {
        const auto player = m_players.constFind(name);
        if (player != m_players.cend() && player->owner == owner && !player->answered && !player->asking)
            askProperties(name);
    });
}

void MprisPlayers::onPropertiesChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 3 || arguments.constFirst().toString() != playerInterface)
        return;
    // A player may name a changed property without its value: then it is
    // asked for them all, as is a player whose state is still unknown.
    const QStringList invalidated = arguments.at(2).toStringList();
    const bool invalidates
        = invalidated.contains(QStringLiteral("Metadata")) || invalidated.contains(QStringLiteral("PlaybackStatus"));
    for (auto player = m_players.begin(); player != m_players.end(); ++player) {
        if (player->owner != message.service())
            continue;
        takeProperties(*player, arguments.at(1));
        emit changed();
        if (invalidates || !player->answered)
            askSoon(player.key());
    }
}

void MprisPlayers::askSoon(const QString &name)
{
    Player &player = m_players[name];
    // An open request is answered after this change, so its answer holds it.
    if (player.asking || player.askQueued)
        return;
    const qint64 waitMs = player.lastAskedMs + minimumAskIntervalMs - m_clock.elapsed();
    if (player.lastAskedMs < 0 || waitMs <= 0) {
        askProperties(name);
        return;
    }
    player.askQueued = true;
    QTimer::singleShot(std::chrono::milliseconds(waitMs), this, [this, name, owner = player.owner] {
        const auto player = m_players.find(name);
        if (player == m_players.end() || player->owner != owner)
            return;
        player->askQueued = false;
        askProperties(name);
    });
}

void MprisPlayers::takeProperties(Player &player, const QVariant &properties)
{
    forEachEntry(properties, [&](const QString &key, const QDBusArgument &entry) {
        if (key == QLatin1String("Metadata"))
            player.answers = answersFrom(variantValue(entry), player.kind);
        else if (key == QLatin1String("PlaybackStatus"))
            takeStatus(player, stringValue(variantValue(entry)));
    });
}

void MprisPlayers::takeStatus(Player &player, const QString &status)
{
    if (status != player.status) {
        player.status = status;
        player.stateChange = ++m_stateChanges;
    }
}

void MprisPlayers::whenFinished(const QDBusPendingCall &call, std::function<void(const QDBusMessage &reply)> handle)
{
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, handle = std::move(handle)] {
        watcher->deleteLater();
        handle(watcher->reply());
    });
}

void MprisPlayers::scanCallFinished()
{
    if (m_scanDone || --m_scanCallsOpen > 0)
        return;
    m_scanDone = true;
    emit scanDone();
}

} // namespace nowplaying
