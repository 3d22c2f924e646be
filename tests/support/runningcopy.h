// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// One running copy of the real program (klangfeld_on_board, named by
// KLANGFELD_ON_BOARD) on a virtual X screen of its own (tests/support/with-xvfb,
// named by KLANGFELD_WITH_XVFB), with its own config
// folder in FOLDER/NAME: the preferences, and player scripts that answer
// TITLE by "Fixture" at 60. It reports each exchange cycle into
// FOLDER/NAME/report and quits after CYCLES of them. Another PROGRAM, such
// as the program as built, gets the same folders and answers.
//
// Its exchange period is copyExchangePeriodMs instead of the window's 15 s:
// a cycle against a local server takes well under a second, even sanitized
// on a loaded machine, and a firing while one runs is skipped anyway.
inline constexpr int copyExchangePeriodMs = 3000;

inline std::unique_ptr<QProcess> startCopy(const QTemporaryDir &folder, const QString &name,
    const QByteArray &preferences, const QString &title, int cycles, const QProcessEnvironment &extra = {},
    const QString &program = qEnvironmentVariable("KLANGFELD_ON_BOARD"))
{
    const QString home = folder.filePath(name);
    QDir().mkpath(home + QStringLiteral("/config/klangfeld/scripts"));
    QDir().mkpath(home + QStringLiteral("/report"));
    QFile file(home + QStringLiteral("/config/Klangfeld Einstellungen"));
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(preferences);
    file.close();
    // The player's answers, for the program's now-playing scripts.
    const QList<std::pair<QString, QString>> scripts { { QStringLiteral("170"), title },
        { QStringLiteral("168"), QStringLiteral("Fixture") }, { QStringLiteral("169"), QStringLiteral("60") } };
    for (const auto &[number, answer] : scripts) {
        QFile script(home + QStringLiteral("/config/klangfeld/scripts/") + number);
        if (!script.open(QIODevice::WriteOnly))
            return nullptr;
        script.write("#!/bin/sh\necho '" + answer.toUtf8() + "'\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    auto copy = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("KLANGFELD_TEST_REPORT"), home + QStringLiteral("/report"));
    environment.insert(QStringLiteral("KLANGFELD_TEST_CYCLES"), QString::number(cycles));
    environment.insert(QStringLiteral("KLANGFELD_TEST_EXCHANGE_MS"), QString::number(copyExchangePeriodMs));
    environment.remove(QStringLiteral("DISPLAY"));
    copy->setProcessEnvironment(environment);
    copy->setProcessChannelMode(QProcess::ForwardedChannels);
    copy->start(qEnvironmentVariable("KLANGFELD_WITH_XVFB"), { program });
    return copy;
}

inline QStringList reportedLabels(const QString &file)
{
    QFile report(file);
    return report.open(QIODevice::ReadOnly) ? QString::fromUtf8(report.readAll()).split(u'\n') : QStringList();
}

// Preferences of two listeners with the listening mode on.
inline const QByteArray alicePreferences = "#0 101\r#1 1\r#2 DejaVu Sans\r#3 16711680\r#4 40\r#5 1\r#6 Alice\r#7 "
                                           "Bonn\r#8 Deutschland\r#9 alice1\r#A Deutsch\r";
inline const QByteArray bobPreferences = "#0 202\r#1 1\r#2 DejaVu Sans\r#3 65280\r#4 40\r#5 1\r#6 Bob\r#7 Wien\r#8 "
                                         "Oesterreich\r#9 bob2\r#A Deutsch\r";
