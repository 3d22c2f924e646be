// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/commandline.h"

#include "board/boardconnection.h"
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

// The parser knows options only; the environment follows them.
QString environmentHelp()
{
    return QStringLiteral("\nEnvironment:\n"
                          "  KLANGFELD_BOARD_HOST      The listening board's server, as host, host:port or\n"
                          "                            [IPv6 address]:port, in place of the built-in\n"
                          "                            %1.\n")
        .arg(boardConnection().host);
}

QString versionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(klangfeld::version::major)
        .arg(klangfeld::version::minor)
        .arg(klangfeld::version::patch);
}

// The program's own options. Qt's options are single-dash words (-platform,
// -reverse): read as clusters of letters, -reverse would ask for the version.
class Options
{
public:
    Options()
    {
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        m_parser.setApplicationDescription(
            QStringLiteral("Shows the playing track in huge letters.\n"
                           "Qt's standard options, such as -platform, -display and -style, are accepted as well."));
        m_parser.addOption(help);
        m_parser.addOption(version);
    }

    QCommandLineParser &parser() { return m_parser; }
    // The first line of the help text; the parser takes the program's name
    // from the application object.
    QString usageLine() const { return m_parser.helpText().section(u'\n', 0, 0); }

    const QCommandLineOption help { { QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Print a short help text and exit.") };
    const QCommandLineOption version { { QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Print the program's version and exit.") };

private:
    QCommandLineParser m_parser;
};

} // namespace

std::optional<int> answerCommandLine(int &argc, char **argv)
{
    Options options;
    QCommandLineParser &parser = options.parser();
    // Qt's options are still in the list here: unknown ones are no error yet.
    parser.parse(argumentList(argc, argv));

    QTextStream out(stdout);
    if (parser.isSet(options.help)) {
        // A core application object names the program and needs no display.
        const QCoreApplication application(argc, argv);
        out << parser.helpText() << environmentHelp();
        return 0;
    }
    if (parser.isSet(options.version)) {
        out << QStringLiteral("klangfeld %1\n").arg(versionText());
        return 0;
    }
    return std::nullopt;
}

std::optional<int> refuseUnknownOptions()
{
    Options options;
    if (options.parser().parse(QCoreApplication::arguments()))
        return std::nullopt;
    QTextStream err(stderr);
    err << QCoreApplication::applicationFilePath().section(u'/', -1) << QStringLiteral(": ")
        << options.parser().errorText() << u'\n' << options.usageLine() << u'\n';
    return 2;
}
