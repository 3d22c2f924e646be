// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "nowplaying/playerqueries.h"

#include "nowplaying/mprisplayers.h"
#include "platform/base/logging.h"
#include "platform/base/scriptrunner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QStandardPaths>

#include <map>
#include <optional>

using namespace std::chrono_literals;

namespace nowplaying {

namespace {

QStringList toTexts(const QList<platform::Variant> &parameters)
{
    QStringList texts;
    for (const platform::Variant &parameter : parameters)
        texts << parameter.toText();
    return texts;
}

// The players followed over D-Bus, from the first question on.
MprisPlayers &players()
{
    static MprisPlayers *source = new MprisPlayers(QDBusConnection::sessionBus(), QCoreApplication::instance());
    return *source;
}

// The answers of the player chosen for the current tick, once one was asked.
std::optional<PlayerAnswers> tickAnswers;

// Tells which player the display follows, once per change rather than per tick.
void reportChosenPlayer(const QString &name)
{
    static std::optional<QString> reported;
    if (reported == name)
        return;
    reported = name;
    if (name.isEmpty())
        qCDebug(lcNowPlaying, "no MPRIS player is playing or paused");
    else
        qCDebug(lcNowPlaying, "following the MPRIS player %s", qUtf8Printable(name));
}

// An answer is cut one character past what is ever shown: one that long is
// still too long to show, and a flood costs no more than that.
const platform::ScriptLimits answerLimits { .maximumCharacters = displayLimit + 1 };

// How long the first tick waits for the players that run at start.
constexpr std::chrono::milliseconds scanDeadline = 2s;

platform::Task<QString> builtInAnswer(int number)
{
    if (!tickAnswers) {
        MprisPlayers &source = players();
        if (!source.isScanDone()) {
            platform::Promise<bool> scanned(scanDeadline);
            scanned.resolveOn(&source, &MprisPlayers::scanDone, [] { return true; });
            co_await scanned;
        }
        tickAnswers = source.current();
        reportChosenPlayer(source.currentName());
    }
    switch (number) {
    case interpretScriptNumber:
        co_return tickAnswers->artist;
    case ratingScriptNumber:
        co_return tickAnswers->rating;
    default:
        co_return tickAnswers->title;
    }
}

platform::Task<QString> runScriptByNumber(int number, const QList<platform::Variant> &parameters)
{
    const QStringList texts = toTexts(parameters);
    QStringList arguments;
    for (const QString &parameter : texts) {
        arguments << parameter;
        const bool resumed = co_await platform::yieldToEventLoop();
        if (!resumed)
            co_return QString();
    }
    const QString path = scriptPath(number);
    if (path.isEmpty())
        co_return co_await builtInAnswer(number);
    co_return co_await platform::runScript(path, arguments, answerLimits);
}

// Where each script number's file was found, looked up once and again only
// after a watched folder reported a change (so an answer costs no
// file-system look-up while nothing changes). Watched are the scripts folder
// and the folder holding it, each if it exists, else the configuration
// folder; a report only marks the answers stale, and the next question looks
// again, so a busy folder costs at most a look-up per answer.
class ScriptLookup
{
public:
    QString path(int number)
    {
        const QString folder = userScriptFolder();
        if (folder != m_folder || m_stale)
            watch(folder);
        auto found = m_paths.find(number);
        if (found == m_paths.end())
            found = m_paths.emplace(number, lookUp(number)).first;
        return found->second;
    }

private:
    QString lookUp(int number) const
    {
        // A user's file wins even when it cannot run: answering for it would
        // hide why the user's own script shows nothing.
        const QFileInfo script(m_folder + QLatin1Char('/') + QString::number(number));
        return script.isFile() ? script.filePath() : QString();
    }

    void watch(const QString &folder)
    {
        m_folder = folder;
        m_paths.clear();
        if (!m_watcher) {
            m_watcher = new QFileSystemWatcher(QCoreApplication::instance());
            QObject::connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_watcher, [this] { m_stale = true; });
        }
        if (const QStringList watched = m_watcher->directories(); !watched.isEmpty())
            m_watcher->removePaths(watched);
        const QString holder = QFileInfo(folder).path();
        QStringList existing;
        for (const QString &candidate : { folder, holder })
            if (QFileInfo(candidate).isDir())
                existing << candidate;
        if (existing.isEmpty() && QFileInfo(QFileInfo(holder).path()).isDir())
            existing << QFileInfo(holder).path();
        if (!existing.isEmpty())
            m_watcher->addPaths(existing);
        // Without a folder to watch, every question looks again.
        m_stale = existing.isEmpty();
    }

    QString m_folder;
    bool m_stale = false;
    std::map<int, QString> m_paths;
    QPointer<QFileSystemWatcher> m_watcher;
};

ScriptLookup scriptLookup;

QChar displayCharacter(char32_t codePoint)
{
    if (codePoint >= U'a' && codePoint <= U'z')
        return QChar(char16_t(codePoint - 32));
    if (codePoint >= U'A' && codePoint <= U'Z')
        return QChar(char16_t(codePoint));
    return QLatin1Char(' ');
}

} // namespace

QString userScriptFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/klangfeld/scripts");
}

QString scriptPath(int number)
{
    return scriptLookup.path(number);
}

void beginTick()
{
    tickAnswers.reset();
}

void watchPlayers()
{
    players();
}

platform::Task<QString> AScurInterpret(const QList<platform::Variant> &parameters)
{
    return runScriptByNumber(interpretScriptNumber, parameters);
}

platform::Task<QString> AScurRating(const QList<platform::Variant> &parameters)
{
    return runScriptByNumber(ratingScriptNumber, parameters);
}

platform::Task<QString> AScurSong(const QList<platform::Variant> &parameters)
{
    return runScriptByNumber(songScriptNumber, parameters);
}

platform::Task<QString> displayForm(const QString &answer)
{
    QString result;
    result.reserve(answer.size());
    // By code point: a character outside the BMP is one character, one blank.
    const QList<uint> codePoints = answer.toUcs4();
    qsizetype done = 0;
    do {
        const qsizetype end = std::min(done + displayFormChunk, codePoints.size());
        for (; done < end; ++done)
            result += displayCharacter(codePoints.at(done));
        const bool resumed = co_await platform::yieldToEventLoop();
        if (!resumed)
            co_return QString();
    } while (done < codePoints.size());
    co_return result;
}

platform::Task<QString> GetCurSong()
{
    const QString answer = co_await AScurSong({});
    co_return co_await displayForm(answer);
}

platform::Task<QString> GetCurInterpret()
{
    const QString answer = co_await AScurInterpret({});
    co_return co_await displayForm(answer);
}

} // namespace nowplaying
