// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app.h"
#include "app/mdlglobal.h"
#include "app/preferences.h"
#include "display/frmmain.h"
#include "i18n/multilan.h"
#include "platform/gui/drawcontrol.h"
#include "settings_ui/captions.h"
#include "settings_ui/frmsettings.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The text a language row writes: the window's title, a group box's caption,
// a label's text or a button's caption.
QString shownText(const QString &controlName)
{
    // The window itself is matched by object name before the child search, because findChild only
    // searches children and would never return the window it is called on.
    FrmSettings *window = frmSettings();
    if (controlName == window->objectName())
        return window->windowTitle();
    // A name with no matching child gives null, which every qobject_cast below passes through, so
    // the sentinel text is returned and the comparison fails with a readable value.
    QWidget *control = window->findChild<QWidget *>(controlName);
    if (auto *box = qobject_cast<QGroupBox *>(control))
        return box->title();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    return u"<no such control>"_s;
}

// One row per control: its object name, the text it carries when the window is created, and the
// texts expected once Deutsch or English is applied.
struct Texts
{
    const char16_t *control;
    // Creation and Deutsch differ in two rows: lblPflichtfeldhinweis loses its two leading spaces,
    // and lblAIMUeberschrift goes from "Dein AIM-Nick:" to "iChat:". Those rows show that the
    // Deutsch table was applied, rather than the creation text left in place.
    const char16_t *creation;
    const char16_t *deutsch;
    const char16_t *english;
};

// The rows of the settings window, with the texts the window is built with.
const Texts settingsRows[] = {
    { u"frmSettings", u"Klangfeld - Einstellungen", u"Klangfeld - Einstellungen", u"Klangfeld - Settings" },
    { u"grpAnzeige", u"Einstellungen für die Anzeige", u"Einstellungen für die Anzeige", u"Display settings" },
    { u"grpSeeMode", u"Zeige mir was du hörst und ich zeige dir, was ich höre...",
        u"Zeige mir was du hörst und ich zeige dir, was ich höre...", u"Show others what you're listening to..." },
    { u"grpBenutzerinfo", u"zu deiner Person", u"zu deiner Person", u"Personal information" },
    { u"grpSprache", u"Sprache / Language", u"Sprache / Language", u"Language / Sprache" },
    { u"lblSchriftartUeberschrift", u"Schriftart:", u"Schriftart:", u"Font:" },
    { u"lblSchriftgroesseUeberschrift", u"Schriftgröße:", u"Schriftgröße:", u"Font size:" },
    { u"chkAllowSeeMode", u"Modus aktivieren", u"Modus aktivieren", u"activate interactive mode" },
    { u"lblSeeModeNickUeberschrift", u"Folgender Name / Nick wird bei anderen angezeigt:",
        u"Folgender Name / Nick wird bei anderen angezeigt:", u"Display name:" },
    { u"lblPflichtfeldhinweis", u"  (Pflichtfeld)", u"(Pflichtfeld)", u"(required)" },
    { u"lblLocationUeberschrift", u"Wenn man weiß, wo die Leute sind, ist es interessanter:",
        u"Wenn man weiß, wo die Leute sind, ist es interessanter:", u"Some more information:" },
    { u"lblOrtUeberschrift", u"Ort:", u"Ort:", u"City:" },
    { u"lblLandUeberschrift", u"Land:", u"Land:", u"Country:" },
    { u"lblMessengerUeberschrift",
        u"Du kannst anderen die Möglichkeit geben, dich direkt per AIM anzuschreiben und vielleicht lernt man neue "
        u"Leute kennen :o)",
        u"Du kannst anderen die Möglichkeit geben, dich direkt per AIM anzuschreiben und vielleicht lernt man neue "
        u"Leute kennen :o)",
        u"Make your AIM screen name available to other users, and meet new people" },
    { u"lblAIMUeberschrift", u"Dein AIM-Nick:", u"iChat:", u"iChat:" },
    { u"cmdCancel", u"Verwerfen", u"Verwerfen", u"Cancel" },
    { u"cmdSave", u"Annehmen", u"Annehmen", u"OK" },
};

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsWindowTexts_data();
    void settingsWindowTexts();
    void switchingBackRewritesEveryRow();
    void mainWindowLabelsOnlyWhileModeIsOn_data();
    void mainWindowLabelsOnlyWhileModeIsOn();
    void startUpAppliesTheLanguageThenEmptiesTheBoardLabels();

private:
    // Its path is exported as XDG_CONFIG_HOME for the whole run, and the saved preferences file is
    // removed after each test.
    QTemporaryDir m_config;
    std::unique_ptr<App> m_app;
};

void TestLanguage::initTestCase()
{
    installWindowCaptions();
    QVERIFY(m_config.isValid());
    // This is set before the App is constructed, so the App sees the temporary location from the
    // start.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    m_app = std::make_unique<App>();
}

void TestLanguage::init()
{
    // Resets the global state before each test, so Sprache and SeeModeStatus set by one test do
    // not carry into the next.
    mdlGlobal = {};
    preferences::applyFirstRunValues(mdlGlobal, 42);
}

void TestLanguage::cleanup()
{
    // Flushing the deferred deletes that the cancel posts lets the next frmSettings() call build a
    // new window under the then-current Sprache, which settingsWindowTexts relies on.
    frmSettings()->cmdCancel_Action();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The main window goes too, so label texts written in one test cannot be read in the next.
    delete existingFrmMain();
    // Removes the file written by startUpAppliesTheLanguageThenEmptiesTheBoardLabels, so no later
    // Open loads it.
    QFile::remove(preferences::filePath());
}

void TestLanguage::settingsWindowTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("expected");
    // Each table row yields four data rows named "<language> <control>", for example "English
    // cmdSave" expecting "OK".
    for (const Texts &row : settingsRows) {
        const QString control = QString::fromUtf16(row.control);
        auto add = [&](const char *language, const char16_t *text) {
            QTest::addRow("%s %s", language, qPrintable(control))
                << QString::fromLatin1(language) << control << QString::fromUtf16(text);
        };
        add("Deutsch", row.deutsch);
        add("English", row.english);
        // The letter case follows the program's text equality.
        add("english", row.english);
        // The first-run value selects no table: the creation texts stay.
        add("German", row.creation);
    }
}

// The window opens in the language of Sprache.
void TestLanguage::settingsWindowTexts()
{
    QFETCH(QString, language);
    QFETCH(QString, control);
    QFETCH(QString, expected);
    // MultiLanSet is not called here, so the expected text must come from building the window
    // under this Sprache.
    mdlGlobal.Sprache = language;
    QCOMPARE(shownText(control), expected);
}

void TestLanguage::switchingBackRewritesEveryRow()
{
    mdlGlobal.Sprache = u"English"_s;
    // Switching to English first makes the next step meaningful: a no-op for German leaves English
    // texts, not the creation texts.
    MultiLanSet();
    // A language without a table changes nothing.
    mdlGlobal.Sprache = u"German"_s;
    MultiLanSet();
    for (const Texts &row : settingsRows)
        QCOMPARE(shownText(QString::fromUtf16(row.control)), QString::fromUtf16(row.english));

    mdlGlobal.Sprache = u"Deutsch"_s;
    // Deutsch then has to rewrite every row, including grpSprache, whose English text differs only
    // in word order.
    MultiLanSet();
    for (const Texts &row : settingsRows)
        QCOMPARE(shownText(QString::fromUtf16(row.control)), QString::fromUtf16(row.deutsch));
}

void TestLanguage::mainWindowLabelsOnlyWhileModeIsOn_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("von");
    QTest::addColumn<QString>("benutzerinformationen");
    // The labels are preset to this value, so staying "untouched" proves MultiLanSet left them
    // alone, which an empty string could not tell apart from a cleared label.
    const QString untouched = u"untouched"_s;
    QTest::newRow("English, mode off") << u"English"_s << 0 << untouched << untouched;
    QTest::newRow("English, mode on") << u"English"_s << 1 << u"by"_s << u"Userinformation:"_s;
    QTest::newRow("Deutsch, mode off") << u"Deutsch"_s << 0 << untouched << untouched;
    QTest::newRow("Deutsch, mode on") << u"Deutsch"_s << 1 << u"von"_s << u"Benutzerinformationen:"_s;
    QTest::newRow("German, mode on") << u"German"_s << 1 << untouched << untouched;
    // Only the value 1 counts as on: 2 leaves the labels unwritten, just like 0.
    QTest::newRow("English, mode neither on nor off") << u"English"_s << 2 << untouched << untouched;
}

void TestLanguage::mainWindowLabelsOnlyWhileModeIsOn()
{
    QFETCH(QString, language);
    QFETCH(int, mode);
    QFETCH(QString, von);
    QFETCH(QString, benutzerinformationen);
    frmMain()->lblSeeModeLabelVon->setText(u"untouched"_s);
    frmMain()->lblSeeModeLabelBenutzernformationen->setText(u"untouched"_s);
    mdlGlobal.Sprache = language;
    mdlGlobal.SeeModeStatus = mode;
    MultiLanSet();
    QCOMPARE(frmMain()->lblSeeModeLabelVon->text(), von);
    QCOMPARE(frmMain()->lblSeeModeLabelBenutzernformationen->text(), benutzerinformationen);
}

void TestLanguage::startUpAppliesTheLanguageThenEmptiesTheBoardLabels()
{
    // Starts from the first-run state, stores English with the mode on, then clears the global
    // state so only Open's load can bring these values back.
    GlobalState stored = mdlGlobal;
    stored.Sprache = u"English"_s;
    stored.SeeModeStatus = 1;
    QString error;
    QVERIFY2(preferences::save(stored, &error), qPrintable(error));
    mdlGlobal = {};

    // waitFor runs an event loop until the Open coroutine completes.
    QCoro::waitFor(m_app->Open());
    QVERIFY(frmSettings()->isHidden());
    QCOMPARE(frmSettings()->windowTitle(), u"Klangfeld - Settings"_s);
    QCOMPARE(frmSettings()->cmdSave->text(), u"OK"_s);
    // With English and mode 1, MultiLanSet alone would write "by". The empty label shows that Open
    // clears these labels after applying the language.
    QVERIFY(frmMain()->lblSeeModeLabelVon->text().isEmpty());
    QVERIFY(frmMain()->lblSeeModeLabelBenutzernformationen->text().isEmpty());
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLanguage)
#include "test_language.moc"
