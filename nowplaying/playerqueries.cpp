#include "nowplaying/playerqueries.h"

#include "platform/eventloop.h"
#include "platform/scriptrunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nowplaying {

namespace {

QString runScriptByNumber(int number, const QList<platform::Variant> &parameters)
{
    QStringList arguments;
    for (const platform::Variant &parameter : parameters) {
        arguments << parameter.toText();
        platform::yieldToEventLoop();
    }
    const QString path = scriptPath(number);
    if (path.isEmpty())
        return {};
    return platform::runScript(path, arguments);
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

QString AScurInterpret(const QList<platform::Variant> &parameters)
{
    return runScriptByNumber(interpretScriptNumber, parameters);
}

QString AScurRating(const QList<platform::Variant> &parameters)
{
    return runScriptByNumber(ratingScriptNumber, parameters);
}

QString AScurSong(const QList<platform::Variant> &parameters)
{
    return runScriptByNumber(songScriptNumber, parameters);
}

QString displayForm(const QString &answer)
{
    QString result;
    result.reserve(answer.size());
    // By code point: a character outside the BMP is one character, one blank.
    for (const char32_t codePoint : answer.toUcs4()) {
        result += displayCharacter(codePoint);
        platform::yieldToEventLoop();
    }
    return result;
}

QString GetCurSong()
{
    return displayForm(AScurSong({}));
}

QString GetCurInterpret()
{
    return displayForm(AScurInterpret({}));
}

} // namespace nowplaying
