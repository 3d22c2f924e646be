// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/preferences.h"

#include "platform/base/files.h"
#include "platform/base/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <functional>

namespace preferences {

namespace {

// Anything beyond this is not a preferences file the program wrote; what the
// first part holds is still read.
constexpr qint64 maximumFileSize = 1024 * 1024;

QString startCountText(double count)
{
    // Whole numbers without a decimal point; the lenient number conversion
    // reads every form this produces, exponents included.
    return QString::number(count, 'g', 17);
}

// A line break inside a value would end its line early, and the rest would be
// read back as a line of its own, even as another key ("#5 1" switching the
// listening mode on); each is written as a blank instead.
QString onOneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

using Reader = std::function<void(GlobalState &, const QString &)>;

struct Key
{
    QString key;
    Reader read;
};

const std::array<Key, 11> &keys()
{
    using platform::stringVal;
    using platform::truncateToInt32;
    static const std::array<Key, 11> table = { {
        { QStringLiteral("#0"), [](GlobalState &s, const QString &v) { s.ID = truncateToInt32(stringVal(v)); } },
        { QStringLiteral("#1"), [](GlobalState &s, const QString &v) { s.Programmaufrufe = stringVal(v) + 1; } },
        { QStringLiteral("#2"), [](GlobalState &s, const QString &v) { s.Schriftart = v.trimmed(); } },
        { QStringLiteral("#3"), [](GlobalState &s, const QString &v) { s.Schriftfarbe = platform::Variant(v); } },
        { QStringLiteral("#4"), [](GlobalState &s, const QString &v) { s.Schriftgroesse = v; } },
        { QStringLiteral("#5"),
            [](GlobalState &s, const QString &v) { s.SeeModeStatus = truncateToInt32(stringVal(v)); } },
        { QStringLiteral("#6"), [](GlobalState &s, const QString &v) { s.SeeModeNick = v; } },
        { QStringLiteral("#7"), [](GlobalState &s, const QString &v) { s.SeeModeOrt = v; } },
        { QStringLiteral("#8"), [](GlobalState &s, const QString &v) { s.SeeModeLand = v; } },
        { QStringLiteral("#9"), [](GlobalState &s, const QString &v) { s.SeeModeAIMNick = v; } },
        { QStringLiteral("#A"), [](GlobalState &s, const QString &v) { s.Sprache = v; } },
    } };
    return table;
}

// Every key is this long; a shorter line is ignored.
constexpr qsizetype keyLength = 2;

// The line that starts at position, which then moves past its line end.
QStringView nextLine(QStringView text, qsizetype &position)
{
    qsizetype end = position;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    const QStringView line = text.sliced(position, end - position);
    position = end + 1;
    if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
        ++position;
    return line;
}

QString withoutFirst(QString line, const QString &prefix)
{
    const qsizetype at = line.indexOf(prefix, 0, Qt::CaseInsensitive);
    if (at >= 0)
        line.remove(at, prefix.size());
    return line;
}

} // namespace

QString filePath()
{
    const QString folder = platform::preferencesFolder();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(fileName);
}

QByteArray serialize(const GlobalState &state)
{
    const std::array<QString, 11> values = {
        QString::number(state.ID),
        startCountText(state.Programmaufrufe),
        state.Schriftart,
        state.Schriftfarbe.toText(),
        state.Schriftgroesse,
        QString::number(state.SeeModeStatus),
        state.SeeModeNick,
        state.SeeModeOrt,
        state.SeeModeLand,
        state.SeeModeAIMNick,
        state.Sprache,
    };
    QString text;
    for (size_t i = 0; i < values.size(); ++i)
        text += keys()[i].key + u' ' + onOneLine(values[i]) + u'\r';
    return text.toUtf8();
}

void applyLine(GlobalState &state, const QString &line)
{
    const QString key = line.left(2);
    for (const Key &entry : keys()) {
        if (platform::textEquals(key, entry.key)) {
            entry.read(state, withoutFirst(line, entry.key + u' '));
            return;
        }
    }
}

platform::Task<LoadResult> load(GlobalState &state)
{
    const QString path = filePath();
    if (path.isEmpty())
        co_return LoadResult::NoFolder;
    // A FIFO or a device there would hold start-up for good.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) {
        qCWarning(lcSettings, "%s is not a regular file; starting as on a first run", qUtf8Printable(path));
        co_return LoadResult::CannotOpen;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcSettings, "cannot read %s (%s); starting as on a first run", qUtf8Printable(path),
            qUtf8Printable(file.errorString()));
        co_return LoadResult::CannotOpen;
    }
    const QString text = QString::fromUtf8(file.read(maximumFileSize));
    file.close();
    GlobalState loaded = state;
    qsizetype position = 0;
    while (position < text.size()) {
        const QStringView line = nextLine(text, position);
        // A file of line ends alone costs no pass of the event loop per line.
        if (line.size() < keyLength)
            continue;
        applyLine(loaded, line.toString());
        const bool resumed = co_await platform::yieldToEventLoop();
        if (!resumed)
            co_return LoadResult::Interrupted;
    }
    state = loaded;
    qCDebug(lcSettings, "preferences loaded from %s", qUtf8Printable(path));
    co_return LoadResult::Loaded;
}

void applyFirstRunValues(GlobalState &state, qint32 listenerNumber)
{
    state.ID = listenerNumber;
    state.Programmaufrufe = 1;
    state.Schriftart = QStringLiteral("Arial");
    state.Schriftgroesse = QStringLiteral("55");
    state.Schriftfarbe = platform::Variant(qint32(platform::defaultLetteringColor));
    state.SeeModeStatus = 0;
    state.SeeModeNick = QStringLiteral("-");
    state.SeeModeOrt = QStringLiteral("-");
    state.SeeModeLand = QStringLiteral("-");
    state.SeeModeAIMNick.clear();
    state.Sprache = QStringLiteral("German");
}

bool save(const GlobalState &state, QString *errorMessage)
{
    const QString path = filePath();
    if (path.isEmpty()) {
        *errorMessage = QStringLiteral("no preferences folder");
        return false;
    }
    // A carriage return alone is an empty line, which loading skips.
    return platform::writeFileAtomically(path, serialize(state), '\r', errorMessage);
}

bool EinstellungenSpeichern(QString *reason)
{
    QString error;
    if (save(mdlGlobal, &error))
        return true;
    qCWarning(lcSettings, "cannot save the preferences file: %s", qUtf8Printable(error));
    if (reason)
        *reason = error;
    return false;
}

} // namespace preferences
