#include "app/startup.h"

#include "app/app.h"
#include "display/frmmain.h"
#include "display/menubar.h"
#include "platform/filetype.h"
#include "platform/plugins.h"
#include "platform/quitsignals.h"

#include <QApplication>

void extendPlatform()
{
    platform::lookupPluginEntryPoints();
    platform::registerFileType({ QStringLiteral("text"), QStringLiteral("R*ch"), QStringLiteral("TEXT"), QString() });
}

void startKlangfeld(App &app)
{
    MenuBar1();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &app, &App::Close);
    // The settings must be loaded before the main window applies them.
    app.Open();
    frmMain()->repaint();
}

int runKlangfeld(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("klangfeld"));
    QApplication::setDesktopFileName(QStringLiteral("klangfeld"));
    platform::quitOnTerminationSignals();
    extendPlatform();

    App app;
    startKlangfeld(app);
    if (platform::terminationRequested()) {
        // The signal came before the event loop ran; quit the same orderly way.
        app.Close();
        return 0;
    }
    return QApplication::exec();
}
