// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/commandline.h"

#include "klangfeld_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

namespace {

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString versionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(klangfeld::version::major)
        .arg(klangfeld::version::minor)
        .arg(klangfeld::version::patch);
}

} // namespace

std::optional<int> answerCommandLine(int &argc, char **argv)
{
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform, -reverse): read as
    // clusters of letters, -reverse would ask for the version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Shows the playing track in huge letters.\n"
                       "Qt's standard options, such as -platform, -display and -style, are accepted as well."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Print a short help text and exit."));
    const QCommandLineOption version(
        { QStringLiteral("v"), QStringLiteral("version") }, QStringLiteral("Print the program's version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    // Unknown options are Qt's or the window system's: not an error here.
    parser.parse(argumentList(argc, argv));

    QTextStream out(stdout);
    if (parser.isSet(help)) {
        // The usage line names the program as started; the parser takes that
        // from an application object, and a core one needs no display.
        const QCoreApplication application(argc, argv);
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(version)) {
        out << QStringLiteral("klangfeld %1\n").arg(versionText());
        return 0;
    }
    return std::nullopt;
}
