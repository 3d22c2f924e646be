#include "nowplaying/playerqueries.h"

#include "platform/scriptrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nowplaying {

namespace {

QStringList toTexts(const QList<platform::Variant> &parameters)
{
    QStringList texts;
    for (const platform::Variant &parameter : parameters)
        texts << parameter.toText();
    return texts;
}

platform::Task<QString> runScriptByNumber(int number, const QList<platform::Variant> &parameters)
{
    QStringList arguments;
    for (const QString &parameter : toTexts(parameters)) {
        arguments << parameter;
        const bool resumed = co_await platform::yieldToEventLoop();
        if (!resumed)
            co_return QString();
    }
    const QString path = scriptPath(number);
    if (path.isEmpty())
        co_return QString();
    co_return co_await platform::runScript(path, arguments);
}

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

QString shippedScriptFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/klangfeld/scripts"));
}

QString scriptPath(int number)
{
    // A user's file wins even when it cannot run: falling back to the shipped
    // script would hide why the user's own script shows nothing.
    for (const QString &folder : { userScriptFolder(), shippedScriptFolder() }) {
        const QFileInfo script(folder + QLatin1Char('/') + QString::number(number));
        if (script.isFile())
            return script.filePath();
    }
    return {};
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
    for (const char32_t codePoint : codePoints) {
        result += displayCharacter(codePoint);
        const bool resumed = co_await platform::yieldToEventLoop();
        if (!resumed)
            co_return QString();
    }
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
