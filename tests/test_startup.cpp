// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app.h"
#include "app/mdlglobal.h"
#include "app/preferences.h"
#include "app/startup.h"
#include "display/frmmain.h"
#include "platform/base/filetype.h"
#include "platform/gui/drawcontrol.h"
#include "platform/gui/pluginexports.h"
#include "settings_ui/frmsettings.h"
#include "support/testwindows.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void existingFileIsLoadedBeforeTheMainWindowOpens();
    void firstRunShowsTheSettingsWindowModally_data();
    void firstRunShowsTheSettingsWindowModally();
    void emptyFileIsNoFirstRun();
    void quitMenuSavesOnce();
    void entryPointsAndDocumentType();
    void identityForTheDesktop();

private:
    void writeFile(const QByteArray &contents);
    QByteArray readFile() const;

    std::unique_ptr<QTemporaryDir> m_config;
};

// Every test gets an empty config folder of its own and mdlGlobal set back to its default, so no
// test sees another's settings.
void TestStartup::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    mdlGlobal = {};
}

// The windows are deleted so the next test makes new ones.
void TestStartup::cleanup()
{
    delete existingFrmMain();
    delete frmSettings();
}

// A failed open fails the test and returns from this helper only; callers go on.
void TestStartup::writeFile(const QByteArray &contents)
{
    QFile file(preferences::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A missing file reads as empty.
QByteArray TestStartup::readFile() const
{
    QFile file(preferences::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestStartup::existingFileIsLoadedBeforeTheMainWindowOpens()
{
    // Records end in \r, each a key after # and its value. #3 65280 is the colour 0x00FF00 checked
    // below, and #4 33 the pixel size. The run counter #1 goes from 4 to 5, as the start counts
    // itself.
    writeFile("#0 815\r#1 4\r#2 Liberation Mono\r#3 65280\r#4 33\r#5 1\r#6 Anna\r#7 Ort\r#8 Land\r#9 \r#A German\r");
    App app;
    QCoro::waitFor(startKlangfeld(app));

    QCOMPARE(mdlGlobal.ID, 815);
    QCOMPARE(mdlGlobal.Programmaufrufe, 5.0);
    QVERIFY(!frmSettings()->isVisible());
    // The main window's open handler styled the labels from the loaded settings.
    QLabel *title = frmMain()->lblAnzeige01;
    QCOMPARE(title->font().families().value(0), QStringLiteral("Liberation Mono"));
    QCOMPARE(title->font().pixelSize(), 33);
    QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0x00, 0xFF, 0x00));
    QVERIFY(frmMain()->lblSeeModeLabelVon->text().isEmpty());
    QVERIFY(frmMain()->lblSeeModeLabelBenutzernformationen->text().isEmpty());
    QVERIFY(frmMain()->isVisible());
}

void TestStartup::firstRunShowsTheSettingsWindowModally_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("fileWritten");
    QTest::addColumn<QString>("language");
    QTest::newRow("discard") << "cmdCancel" << false << "German";
    // "German" matches no entry of the language box, which then shows English.
    QTest::newRow("accept") << "cmdSave" << true << "English";
}

void TestStartup::firstRunShowsTheSettingsWindowModally()
{
    QFETCH(QString, button);
    QFETCH(bool, fileWritten);
    QFETCH(QString, language);
    bool shownModallyOverMain = false;
    // whenShown runs the check once the settings window shows, while startKlangfeld is waiting on
    // it.
    whenShown([] { return static_cast<QWidget *>(frmSettings()); },
        [&](QWidget *settings) {
            // Modal either to the application or to its parent, and the parent must be the main
            // window.
            shownModallyOverMain = settings->isModal() || settings->windowModality() == Qt::WindowModal;
            shownModallyOverMain = shownModallyOverMain && settings->parentWidget() == existingFrmMain();
            QCOMPARE(mdlGlobal.Schriftart, QStringLiteral("Arial"));
            // The button named by the row closes the window.
            settings->findChild<platform::DrawControl *>(button)->click();
        });
    App app;
    QCoro::waitFor(startKlangfeld(app));

    QVERIFY(shownModallyOverMain);
    // A first run gives an ID from 0 to 32000.
    QVERIFY(mdlGlobal.ID >= 0 && mdlGlobal.ID <= 32000);
    QCOMPARE(mdlGlobal.Programmaufrufe, 1.0);
    QCOMPARE(mdlGlobal.Sprache, language);
    QCOMPARE(QFile::exists(preferences::filePath()), fileWritten);
    // A hidden settings window waits for the menu command.
    QVERIFY(frmSettings()->isHidden());
}

// An empty file counts as an existing one: no settings window, and the fields keep their defaults.
void TestStartup::emptyFileIsNoFirstRun()
{
    writeFile(QByteArray());
    App app;
    QCoro::waitFor(startKlangfeld(app));
    QVERIFY(frmSettings()->isHidden());
    QCOMPARE(mdlGlobal.ID, 0);
    QVERIFY(mdlGlobal.Schriftfarbe.isNull());
}

namespace {

// Counts the saves of one file from the moment it is made: a save replaces
// the file by a rename or writes it in place, and the kernel queues an event
// for each, however close together they come.
class SaveCounter
{
public:
    // The folder is watched, not the file, because a save by rename puts a new file in its place
    // and a watch on the old one would see nothing more. Events are then matched by name.
    explicit SaveCounter(const QString &path)
        : m_name(QFileInfo(path).fileName().toUtf8())
        , m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // On failure m_fd stays negative, and isValid() reports it.
        if (m_fd >= 0)
            inotify_add_watch(
                m_fd, QFile::encodeName(QFileInfo(path).path()).constData(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~SaveCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SaveCounter(const SaveCounter &) = delete;
    SaveCounter &operator=(const SaveCounter &) = delete;

    bool isValid() const { return m_fd >= 0; }

    int saves()
    {
        // Events lie back to back: each is the inotify_event header and then len bytes of name,
        // padded with NUL bytes.
        alignas(inotify_event) char buffer[4096];
        ssize_t length;
        // The descriptor is non-blocking, so read() returns -1 once the queue is empty instead of
        // waiting.
        while ((length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                // The name ends with NUL bytes, where QByteArray's conversion stops.
                if (event->len > 0 && QByteArray(event->name) == m_name)
                    ++m_saves;
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_saves;
    }

private:
    QByteArray m_name;
    int m_fd;
    int m_saves = 0;
};

} // namespace

// Every save of the whole run counts, also one before the quit and one while
// the program is torn down.
void TestStartup::quitMenuSavesOnce()
{
    // The file is written before the counter starts, so this write is not counted.
    writeFile("#0 17345\r#1 1\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r");
    SaveCounter counter(preferences::filePath());
    QVERIFY(counter.isValid());
    {
        App app;
        QCoro::waitFor(startKlangfeld(app));
        // Runs once exec() starts the event loop; the quit action ends that loop.
        QTimer::singleShot(0, [] { frmMain()->FileQuit()->trigger(); });
        QApplication::exec();
    }
    // Only the run counter differs from the written file: 1 became 2.
    QCOMPARE(counter.saves(), 1);
    QCOMPARE(readFile(),
        QByteArray("#0 17345\r#1 2\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r"));
}

void TestStartup::entryPointsAndDocumentType()
{
    // The table's entries are filled, yet no entry point is found under the name
    // DrawControl.IconType.Get.
    extendPlatform();
    QVERIFY(platform::pluginTable().drawControlIconTypeSet);
    QVERIFY(platform::pluginTable().mySqlDatabaseConnect);
    QVERIFY(!platform::lookupPluginEntryPoint(QStringLiteral("DrawControl.IconType.Get")));
    // Exactly one document type is registered.
    const platform::FileType text { QStringLiteral("text"), QStringLiteral("R*ch"), QStringLiteral("TEXT"), QString() };
    QCOMPARE(platform::registeredFileTypes(), QList<platform::FileType> { text });
}

void TestStartup::identityForTheDesktop()
{
    setApplicationIdentity();
    // Wayland matches windows to the desktop file by this name.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("de.klangfeld.Klangfeld"));
    // Message boxes are titled with it, and X11 docks find the launcher by it.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Klangfeld"));
    // The icon must be set for the application and reach the main window.
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(!frmMain()->windowIcon().isNull());
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
