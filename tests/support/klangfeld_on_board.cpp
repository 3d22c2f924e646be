// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program, pointed at the test fixture's board server and reporting
// what its globe shows after every exchange cycle. Environment:
//   KLANGFELD_TEST_DB_DIR   the fixture's folder (port file)
//   KLANGFELD_TEST_DB_HOST  host:port of the server instead, when set
//   KLANGFELD_TEST_REPORT   folder for cycleN.txt (the eight board labels,
//                           one a line) and cycleN.png (the screen)
//   KLANGFELD_TEST_CYCLES   quit after this many cycles
//   KLANGFELD_TEST_EXCHANGE_MS  the exchange period instead of the window's
//                           own, so that a test waits less for its cycles
// It also writes its process id to pid and touches box-shown when a message
// box opens, both in the report folder.
#include "app/startup.h"
#include "board/mdlwebinterface.h"
#include "boardserver.h"
#include "display/frmmain.h"
#include "platform/gui/controls.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

void reportCycle(int cycle)
{
    const QString base = qEnvironmentVariable("KLANGFELD_TEST_REPORT") + QStringLiteral("/cycle%1").arg(cycle);
    QStringList texts;
    for (const QLabel *label : frmMain()->seeModeLabels())
        texts << label->text();
    QFile file(base + QStringLiteral(".txt"));
    if (file.open(QIODevice::WriteOnly))
        file.write(texts.join(u'\n').toUtf8());
    frmMain()->repaint();
    QApplication::primaryScreen()->grabWindow(0).save(base + QStringLiteral(".png"));
    if (cycle >= qEnvironmentVariableIntValue("KLANGFELD_TEST_CYCLES"))
        QCoreApplication::quit();
}

// The window's exchange timer, with a report after each cycle it ran. A
// firing while a cycle still runs starts none and reports nothing.
platform::Task<> runCycleAndReport()
{
    static int cycles = 0;
    if (mdlWebInterface::exchangeCycleRunning())
        co_return;
    co_await mdlWebInterface::exchangeCycle();
    if (!platform::quitting())
        reportCycle(++cycles);
}

QString reportFile(const char *name)
{
    return qEnvironmentVariable("KLANGFELD_TEST_REPORT") + u'/' + QLatin1String(name);
}

// Marks the moment a message box opens.
class BoxWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched)) {
            QFile marker(reportFile("box-shown"));
            marker.open(QIODevice::WriteOnly);
        }
        return false;
    }
};

void watchExchangeCycles()
{
    QFile pid(reportFile("pid"));
    if (pid.open(QIODevice::WriteOnly))
        pid.write(QByteArray::number(QCoreApplication::applicationPid()));
    qApp->installEventFilter(new BoxWatcher(qApp));
    BoardConnection connection = BoardServer::programConnection();
    if (qEnvironmentVariableIsSet("KLANGFELD_TEST_DB_HOST"))
        connection.host = qEnvironmentVariable("KLANGFELD_TEST_DB_HOST");
    replaceBoardConnection(connection);
    // Takes over the timer's handler once start-up has built the window.
    auto *untilTheWindowExists = new QTimer(qApp);
    QObject::connect(untilTheWindowExists, &QTimer::timeout, qApp, [untilTheWindowExists] {
        FrmMain *window = existingFrmMain();
        if (!window)
            return;
        QObject::disconnect(window->tmrExchange, &platform::ModeTimer::action, window, nullptr);
        QObject::connect(window->tmrExchange, &platform::ModeTimer::action, qApp, [] { runCycleAndReport(); });
        if (const int period = qEnvironmentVariableIntValue("KLANGFELD_TEST_EXCHANGE_MS"); period > 0)
            window->tmrExchange->setPeriod(period);
        untilTheWindowExists->deleteLater();
    });
    untilTheWindowExists->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchExchangeCycles)

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const Klangfeld klangfeld;
    return QApplication::exec();
}
