// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program, driven through its standard input by the speech tests.
// Each line is a command:
//   s   press Ctrl+S in the main window
//   p   answer "pong N" on standard output: N is the longest time, in ms,
//       that the event loop did not run since the last ping
// It prints "track" once the main window shows the playing track. SIGTERM
// quits it, as it does the program.
#include "app/mdlglobal.h"
#include "app/startup.h"
#include "display/frmmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// The event loop's longest pause: a timer that should fire every 10 ms.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_sinceLast.start();
        m_timer.callOnTimeout(this, [this] {
            m_longest = std::max(m_longest, m_sinceLast.restart() - 10);
            if (!m_trackShown && existingFrmMain() && !mdlGlobal.CurSong.isEmpty()) {
                m_trackShown = true;
                answer("track");
            }
        });
        m_timer.start(10);
    }

    qint64 takeLongest() { return std::exchange(m_longest, 0); }

    static void answer(const QByteArray &line)
    {
        std::fputs((line + '\n').constData(), stdout);
        std::fflush(stdout);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
    bool m_trackShown = false;
};

void pressCtrlS()
{
    if (FrmMain *window = existingFrmMain()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"));
        QApplication::sendEvent(window, &press);
    }
}

void obey(StallMeter &meter, QSocketNotifier &commands)
{
    char command[64];
    const ssize_t length = read(STDIN_FILENO, command, sizeof command);
    if (length <= 0)
        commands.setEnabled(false);
    for (ssize_t i = 0; i < length; ++i) {
        if (command[i] == 's')
            pressCtrlS();
        else if (command[i] == 'p')
            StallMeter::answer("pong " + QByteArray::number(meter.takeLongest()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    StallMeter meter;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &meter, [&] { obey(meter, commands); });
    const Klangfeld klangfeld;
    return QApplication::exec();
}
