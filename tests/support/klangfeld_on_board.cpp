// The real program, pointed at the test fixture's board server and reporting
// what its globe shows after every exchange cycle. Environment:
//   KLANGFELD_TEST_DB_DIR   the fixture's folder (port file)
//   KLANGFELD_TEST_REPORT   folder for cycleN.txt (the eight board labels,
//                           one a line) and cycleN.png (the screen)
//   KLANGFELD_TEST_CYCLES   quit after this many cycles
#include "app/startup.h"
#include "board/boardview.h"
#include "boardserver.h"
#include "display/frmmain.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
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

// Passes what a cycle shows on to the window, then reports it: the globe's
// labels are written last in a cycle.
class ReportingBoardView : public mdlWebInterface::BoardView
{
public:
    void showBoard(const QStringList &texts) override
    {
        frmMain()->showBoard(texts);
        reportCycle(++m_cycles);
    }

private:
    int m_cycles = 0;
};

void watchExchangeCycles()
{
    replaceBoardConnection(BoardServer::programConnection());
    // Takes the window's place as the board's view once start-up has built it.
    auto *untilTheWindowExists = new QTimer(qApp);
    QObject::connect(untilTheWindowExists, &QTimer::timeout, qApp, [untilTheWindowExists] {
        if (!existingFrmMain())
            return;
        static ReportingBoardView reporting;
        mdlWebInterface::installBoardView(&reporting);
        untilTheWindowExists->deleteLater();
    });
    untilTheWindowExists->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchExchangeCycles)

int main(int argc, char **argv)
{
    return runKlangfeld(argc, argv);
}
