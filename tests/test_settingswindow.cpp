// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app.h"
#include "app/mdlglobal.h"
#include "app/preferences.h"
#include "display/frmmain.h"
#include "platform/base/messagebox.h"
#include "platform/gui/controls.h"
#include "platform/gui/drawcontrol.h"
#include "platform/gui/pluginexports.h"
#include "settings_ui/captions.h"
#include "settings_ui/frmsettings.h"
#include "support/fakes.h"
#include "support/fullfilesystem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The first-run settings of the program with listener number 42.
GlobalState firstRunState()
{
    GlobalState state;
    // These are the values a discard falls back to in later tests, such as size "55" and sample
    // colour 0xFF0000.
    preferences::applyFirstRunValues(state, 42);
    return state;
}

platform::Color sampleColour(const FrmSettings *window)
{
    // The alpha byte is masked off so that the result compares equal to a 24-bit platform::Color
    // such as 0x00FF00.
    return window->lblSchriftbeispiel->palette().color(QPalette::Active, QPalette::WindowText).rgb() & 0xFFFFFF;
}

QString alternatingCase(QString text)
{
    // Uppercases every other character starting with the first, so "abcd" becomes "AbCd". This
    // builds a mixed-case spelling of reservedNick.
    for (qsizetype i = 0; i < text.size(); i += 2)
        text[i] = text[i].toUpper();
    return text;
}

// A file that cannot be opened reads as empty, so callers see no difference between a missing file
// and an empty one.
QByteArray readPreferencesFile()
{
    QFile file(preferences::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the folder explicitly. The full-disk test calls it after XDG_CONFIG_HOME has been set
// back, when preferences::filePath() no longer points at that folder.
QByteArray readFile(const QString &folder)
{
    QFile file(folder + u"/Klangfeld Einstellungen"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void swatchRowOnScreen();
    void creationValues();

    void openFillsTheControls();
    void fontSizeCheckOnFocusLoss_data();
    void fontSizeCheckOnFocusLoss();
    void returnInTheSizeBoxKeepsItsEntries();
    void sizeStepsByArrowKeys_data();
    void sizeStepsByArrowKeys();
    void keysOnTheFocusedControl_data();
    void keysOnTheFocusedControl();
    void swatchClickChangesOnlyTheColour_data();
    void swatchClickChangesOnlyTheColour();
    void fontClickCutsAtTheFirstDot_data();
    void fontClickCutsAtTheFirstDot();
    void swatchThenAcceptStoresTheColour_data();
    void swatchThenAcceptStoresTheColour();
    void acceptWritesEveryValueBack();
    void acceptOnAFullDiskKeepsTheFileAndSaysSo();
    void nickRule_data();
    void nickRule();
    void refusedAcceptThenDiscardKeepsTheNewSettings();
    void discardThenReopenShowsStoredSettings_data();
    void discardThenReopenShowsStoredSettings();
    void messengerLinkFollowsTheScreenName();
    void firstRunEndToEnd();
    void menuCommandWhileTheWindowFillsItself();

private:
    // An open, active settings window: focus moves only within an active window.
    FrmSettings *shownSettingsWindow();
    void endSettingsWindow();

    // Serves as XDG_CONFIG_HOME for the whole case, so every preferences path lies inside this
    // temporary folder.
    QTemporaryDir m_config;
    // A single App is used for all tests and created only after the environment and plugin entry
    // points are set up.
    std::unique_ptr<App> m_app;
};

// The settings window, once it has filled its controls (it lets the event
// loop run while it does).
FrmSettings *filledSettingsWindow()
{
    // frmSettings() returns the current instance. Once the previous one has been deleted it
    // returns a new one, as the reopen tests show.
    FrmSettings *window = frmSettings();
    // untilFilled completes when the open handler has filled the controls. waitFor keeps the event
    // loop running in the meantime.
    QCoro::waitFor(window->untilFilled());
    return window;
}

void TestSettingsWindow::initTestCase()
{
    installWindowCaptions();
    QVERIFY(m_config.isValid());
    // Set before App is created, so every preferences path computed from here on lies in m_config.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    platform::lookupPluginEntryPoints();
    m_app = std::make_unique<App>();
}

void TestSettingsWindow::init()
{
    // Every test starts with no preferences file, so QFile::exists afterwards tells whether that
    // test saved.
    QFile::remove(preferences::filePath());
    // mdlGlobal is shared by all windows. Resetting it keeps one test's accepted values out of the
    // next test.
    mdlGlobal = firstRunState();
}

void TestSettingsWindow::cleanup()
{
    endSettingsWindow();
    delete existingFrmMain();
}

void TestSettingsWindow::endSettingsWindow()
{
    // allWidgets also lists hidden top-level windows, so a hidden, already filled instance is
    // cancelled too.
    for (QWidget *window : QApplication::allWidgets()) {
        if (auto *settings = qobject_cast<FrmSettings *>(window))
            settings->cmdCancel_Action();
    }
    // Closed windows go away through deferred deletion, so these events are sent now to destroy
    // them before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

FrmSettings *TestSettingsWindow::shownSettingsWindow()
{
    FrmSettings *window = filledSettingsWindow();
    window->show();
    window->activateWindow();
    // A window that fails to activate only produces a warning, so focus checks later fail with
    // their own message.
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the settings window did not become active");
    return window;
}

void TestSettingsWindow::layout_data()
{
    // Each row gives a control's name, class, parent name, rectangle in window coordinates, font
    // pixel size and designed visibility.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<bool>("visible");

    const QString group = u"QGroupBox"_s, label = u"platform::StaticText"_s, edit = u"QLineEdit"_s,
                  swatch = u"platform::Rectangle"_s, button = u"platform::DrawControl"_s, combo = u"QComboBox"_s;
    const QString window = u"frmSettings"_s, anzeige = u"grpAnzeige"_s, seeMode = u"grpSeeMode"_s,
                  person = u"grpBenutzerinfo"_s;
    // Adds a row named after the control. visible defaults to true; only lblAIMUrl and lblID are
    // hidden.
    auto row = [](const QString &name, const QString &className, const QString &parent, QRect geometry, int pixels,
                   bool visible = true) {
        QTest::newRow(qPrintable(name)) << name << className << parent << geometry << pixels << visible;
    };
    // Buttons carry no font of their own: 0 skips the font check.
    row(u"grpAnzeige"_s, group, window, { 20, 14, 221, 454 }, 12);
    row(u"lblSchriftartUeberschrift"_s, label, anzeige, { 29, 39, 73, 20 }, 12);
    row(u"lblSchriftbeispiel"_s, label, anzeige, { 29, 326, 206, 49 }, 18);
    row(u"lstSchriftartenliste"_s, u"QListWidget"_s, anzeige, { 29, 63, 206, 265 }, 12);
    row(u"cmdSave"_s, button, window, { 600, 448, 90, 20 }, 0);
    row(u"cmdCancel"_s, button, window, { 503, 448, 90, 20 }, 0);
    row(u"lblSchriftgroesseUeberschrift"_s, label, anzeige, { 29, 387, 83, 20 }, 12);
    row(u"cboFontSize"_s, combo, anzeige, { 114, 386, 111, 22 }, 12);
    row(u"colorRed"_s, swatch, anzeige, { 29, 428, 20, 20 }, 0);
    row(u"colorBlue"_s, swatch, anzeige, { 55, 428, 20, 20 }, 0);
    row(u"colorYellow"_s, swatch, anzeige, { 109, 428, 20, 20 }, 0);
    row(u"colorGreen"_s, swatch, anzeige, { 82, 428, 20, 20 }, 0);
    row(u"colorWhite"_s, swatch, anzeige, { 135, 428, 20, 20 }, 0);
    row(u"colorCyan"_s, swatch, anzeige, { 161, 428, 20, 20 }, 0);
    row(u"Rectangle1"_s, swatch, anzeige, { 211, 428, 20, 20 }, 0);
    row(u"Rectangle2"_s, swatch, anzeige, { 186, 428, 20, 20 }, 0);
    row(u"grpSeeMode"_s, group, window, { 247, 86, 443, 293 }, 12);
    row(u"chkAllowSeeMode"_s, u"QCheckBox"_s, seeMode, { 263, 111, 211, 20 }, 12);
    // grpBenutzerinfo lies inside grpSeeMode, so its children's rectangles are mapped through two
    // group boxes.
    row(u"grpBenutzerinfo"_s, group, seeMode, { 263, 135, 411, 228 }, 12);
    row(u"lblSeeModeNickUeberschrift"_s, label, person, { 271, 158, 387, 20 }, 12);
    row(u"txtNick"_s, edit, person, { 271, 179, 296, 22 }, 12);
    row(u"lblPflichtfeldhinweis"_s, label, person, { 568, 180, 69, 18 }, 10);
    row(u"lblLocationUeberschrift"_s, label, person, { 271, 213, 395, 26 }, 12);
    row(u"lblOrtUeberschrift"_s, label, person, { 271, 241, 28, 20 }, 12);
    row(u"txtOrt"_s, edit, person, { 303, 241, 139, 22 }, 12);
    row(u"lblLandUeberschrift"_s, label, person, { 447, 241, 52, 24 }, 12);
    row(u"txtLand"_s, edit, person, { 502, 240, 139, 22 }, 12);
    row(u"lblMessengerUeberschrift"_s, label, person, { 271, 277, 387, 35 }, 12);
    row(u"txtAIM"_s, edit, person, { 367, 313, 274, 22 }, 12);
    row(u"lblAIMUeberschrift"_s, label, person, { 271, 314, 89, 21 }, 12);
    row(u"lblAIMUrl"_s, label, person, { 367, 334, 270, 15 }, 9, false);
    row(u"lblID"_s, label, seeMode, { 486, 111, 122, 20 }, 10, false);
    row(u"grpSprache"_s, group, window, { 247, 14, 443, 62 }, 12);
    row(u"cboSprache"_s, combo, u"grpSprache"_s, { 263, 44, 156, 20 }, 12);
}

void TestSettingsWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(int, fontPixels);
    QFETCH(bool, visible);

    // Each row builds its own window, so nothing carries over between rows.
    FrmSettings window;
    QCOMPARE(window.size(), QSize(710, 481));
    // Exactly one widget may carry the name, otherwise findChild below could pick either of them.
    QCOMPARE(window.findChildren<QWidget *>(name, Qt::FindChildrenRecursively).size(), 1);
    auto *control = window.findChild<QWidget *>(name);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // mapTo gives the position across nested parents. For example, txtNick is at (271, 179) in the
    // window although its parent is grpBenutzerinfo.
    QCOMPARE(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()), geometry);
    if (fontPixels > 0)
        QCOMPARE(control->font().pixelSize(), fontPixels);
    // isVisibleTo checks the designed visibility without the window being shown.
    QCOMPARE(control->isVisibleTo(&window), visible);
    QVERIFY(control->isEnabled());
    QVERIFY(platform::autoDeactivate(control));
}

void TestSettingsWindow::swatchRowOnScreen()
{
    FrmSettings window;
    QList<platform::Rectangle *> swatches = window.findChildren<platform::Rectangle *>();
    // Sorted by x so the list follows the row on screen rather than the order in which
    // findChildren returns the swatches.
    std::sort(swatches.begin(), swatches.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    QList<QRgb> colours;
    for (const platform::Rectangle *swatch : swatches) {
        colours << (swatch->fillColor().rgb() & 0xFFFFFF);
        // The red swatch has a border of 2 and every other swatch has 1. Clicking another swatch
        // does not move that border, as swatchThenAcceptStoresTheColour checks.
        QCOMPARE(swatch->borderWidth(), swatch == window.colorRed ? 2 : 1);
    }
    // The row ends with 0x996633 (Rectangle2 at x 186) and then 0x7F007F (Rectangle1 at x 211), so
    // the numbered names run against the screen order.
    const QList<QRgb> leftToRight = { 0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00, 0xFFFFFF, 0x00FFFF, 0x996633, 0x7F007F };
    QCOMPARE(colours, leftToRight);
}

// What the window holds before its open handler fills it.
void TestSettingsWindow::creationValues()
{
    FrmSettings window;
    QCOMPARE(window.windowTitle(), u"Klangfeld - Einstellungen"_s);
    QCOMPARE(window.windowModality(), Qt::WindowModal);
#ifndef Q_OS_MACOS
    // A dialog window gets a frame on Wayland too.
    QCOMPARE(window.windowType(), Qt::Dialog);
#endif
    QCOMPARE(window.grpAnzeige->title(), u"Einstellungen für die Anzeige"_s);
    QCOMPARE(window.grpSeeMode->title(), u"Zeige mir was du hörst und ich zeige dir, was ich höre..."_s);
    QCOMPARE(window.lblSchriftgroesseUeberschrift->text(), u"Schriftgröße:"_s);
    QCOMPARE(window.lblLocationUeberschrift->text(), u"Wenn man weiß, wo die Leute sind, ist es interessanter:"_s);
    QCOMPARE(window.lblPflichtfeldhinweis->text(), u"  (Pflichtfeld)"_s);
    QCOMPARE(window.lblAIMUeberschrift->text(), u"Dein AIM-Nick:"_s);
    QVERIFY(window.lblMessengerUeberschrift->wordWrap());
    // Masked so that only the horizontal alignment is compared.
    QCOMPARE(window.lblSchriftbeispiel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(window.lblLandUeberschrift->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(window.lblAIMUrl->text(), u"aim:"_s);
    QCOMPARE(window.lblID->text(), u"(ID)"_s);
    QCOMPARE(window.cmdSave->text(), u"Annehmen"_s);
    QCOMPARE(window.cmdCancel->text(), u"Verwerfen"_s);
    QCOMPARE(window.cmdSave->iconType(), 27);
    QCOMPARE(window.cmdCancel->iconType(), 27);
    QVERIFY(!window.chkAllowSeeMode->isChecked());

    QCOMPARE(window.txtLand->text(), u"Deutschland"_s);
    for (QLineEdit *empty : { window.txtNick, window.txtOrt, window.txtAIM })
        QVERIFY(empty->text().isEmpty());
    QCOMPARE(window.txtNick->maxLength(), 200);
    // txtOrt keeps QLineEdit's default length limit; only txtNick is limited to 200.
    QCOMPARE(window.txtOrt->maxLength(), QLineEdit().maxLength());
    QCOMPARE(window.txtNick->palette().color(QPalette::Base), QColor(Qt::white));

    QVERIFY(window.cboFontSize->isEditable());
    QStringList sizes;
    for (int i = 0; i < window.cboFontSize->count(); ++i)
        sizes << window.cboFontSize->itemText(i);
    QCOMPARE(sizes, QStringList({ u"10"_s, u"20"_s, u"30"_s, u"40"_s, u"50"_s, u"60"_s, u"70"_s }));
    // The box holds seven entries, yet its edit text starts empty.
    QVERIFY(window.cboFontSize->currentText().isEmpty());
    QVERIFY(!window.cboSprache->isEditable());
    QCOMPARE(window.cboSprache->count(), 0);
    QCOMPARE(window.lstSchriftartenliste->count(), 0);
}

void TestSettingsWindow::openFillsTheControls()
{
    // Every field the open handler reads is set to a value different from firstRunState, so each
    // control shows that it was filled from mdlGlobal.
    mdlGlobal.ID = 42;
    mdlGlobal.Schriftart = u"Liberation Serif"_s;
    // The colour is stored as the text "&h0000FF00", and the sample must show it as 0x00FF00.
    mdlGlobal.Schriftfarbe = platform::Variant(u"&h0000FF00"_s);
    mdlGlobal.Schriftgroesse = u"33"_s;
    mdlGlobal.SeeModeStatus = 1;
    mdlGlobal.SeeModeNick = u"Anna"_s;
    mdlGlobal.SeeModeOrt = u"Köln"_s;
    mdlGlobal.SeeModeLand = u"Österreich"_s;
    mdlGlobal.SeeModeAIMNick = u"anna"_s;
    mdlGlobal.Sprache = u"Deutsch"_s;
    FrmSettings *window = shownSettingsWindow();
    QCOMPARE(frmSettings(), window);

    QCOMPARE(window->lblID->text(), u"(42)"_s);
    // The ID label receives the number in parentheses but stays hidden.
    QVERIFY(window->lblID->isHidden());
    // Font number 0 is left out.
    const QStringList families = QFontDatabase::families();
    // The family at index 0 is skipped, so the list has one entry fewer and its row 0 holds
    // families[1].
    QCOMPARE(window->lstSchriftartenliste->count(), families.size() - 1);
    QCOMPARE(window->lstSchriftartenliste->item(0)->text(), families.value(1));
    // Shown, the list opens on the typeface in use.
    const QList<QListWidgetItem *> selected = window->lstSchriftartenliste->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->text(), u"Liberation Serif"_s);
    QCOMPARE(window->lstSchriftartenliste->currentItem(), selected.first());
    QCOMPARE(window->lblSchriftbeispiel->text(), u"Liberation Serif"_s);
    QCOMPARE(window->lblSchriftbeispiel->font().families().value(0), u"Liberation Serif"_s);
    // The sample keeps its 18-pixel font although Schriftgroesse is "33". Only the main display
    // takes the stored size.
    QCOMPARE(window->lblSchriftbeispiel->font().pixelSize(), 18);
    QCOMPARE(sampleColour(window), platform::Color(0x00FF00));
    QCOMPARE(window->cboFontSize->currentText(), u"33"_s);
    QVERIFY(window->chkAllowSeeMode->isChecked());
    QCOMPARE(window->txtNick->text(), u"Anna"_s);
    QCOMPARE(window->txtOrt->text(), u"Köln"_s);
    QCOMPARE(window->txtLand->text(), u"Österreich"_s);
    QCOMPARE(window->txtAIM->text(), u"anna"_s);
    // Empty at creation, the language box holds two entries after opening.
    QCOMPARE(window->cboSprache->count(), 2);
    QCOMPARE(window->cboSprache->currentText(), u"Deutsch"_s);
}

void TestSettingsWindow::fontSizeCheckOnFocusLoss_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterFocusLoss");
    // The first-run size that the box falls back to when the typed text is refused.
    const QString stored = u"55"_s;
    // Accepted values run from 10 to 70 inclusive. Fractions and blanks around the number are
    // allowed, and an accepted text is left exactly as typed.
    QTest::newRow("lowest size") << u"10"_s << u"10"_s;
    QTest::newRow("highest size") << u"70"_s << u"70"_s;
    QTest::newRow("fraction") << u"12.5"_s << u"12.5"_s;
    QTest::newRow("blanks around a number") << u" 30 "_s << u" 30 "_s;
    QTest::newRow("below") << u"9"_s << stored;
    QTest::newRow("above") << u"71"_s << stored;
    QTest::newRow("fraction above") << u"70.5"_s << stored;
    QTest::newRow("no number") << u"abc"_s << stored;
    // A trailing unit makes the whole text count as no number.
    QTest::newRow("number with a tail") << u"20pt"_s << stored;
    QTest::newRow("empty") << QString() << stored;
}

void TestSettingsWindow::fontSizeCheckOnFocusLoss()
{
    QFETCH(QString, typed);
    QFETCH(QString, afterFocusLoss);
    FrmSettings *window = shownSettingsWindow();
    window->cboFontSize->setFocus();
    // QTRY waits until the focus has really arrived, so the later focus change is a real focus-out
    // of the size box.
    QTRY_VERIFY(window->cboFontSize->hasFocus());
    window->cboFontSize->lineEdit()->clear();
    QTest::keyClicks(window->cboFontSize, typed);
    // Before the focus leaves, nothing is checked: even "abc" stays as typed.
    QCOMPARE(window->cboFontSize->currentText(), typed);
    window->txtOrt->setFocus();
    QTRY_VERIFY(window->txtOrt->hasFocus());
    // The check runs on focus loss only. A refused text is replaced by the stored size, and an
    // accepted one is not rewritten.
    QCOMPARE(window->cboFontSize->currentText(), afterFocusLoss);
}

void TestSettingsWindow::fontClickCutsAtTheFirstDot_data()
{
    QTest::addColumn<QString>("fontName");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << u"Liberation Mono"_s << u"Liberation Mono"_s;
    // The sample shows the text before the first dot, so a leading dot leaves an empty name.
    QTest::newRow("one dot") << u"Foo.Bar"_s << u"Foo"_s;
    QTest::newRow("two dots") << u"A.B.C"_s << u"A"_s;
    QTest::newRow("leading dot") << u".Hidden"_s << QString();
}

void TestSettingsWindow::fontClickCutsAtTheFirstDot()
{
    QFETCH(QString, fontName);
    QFETCH(QString, shown);
    FrmSettings *window = shownSettingsWindow();
    QListWidget *list = window->lstSchriftartenliste;
    // An invented name at row 0 lets the click reach the same handler as for a real family.
    list->insertItem(0, fontName);
    const QRect cell = list->visualItemRect(list->item(0));
    // The click goes to the viewport because the list's items are drawn there, at the cell's
    // centre.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(window->lblSchriftbeispiel->text(), shown);
    QCOMPARE(window->lblSchriftbeispiel->font().families().value(0), shown);
    // The click is not consumed: the list selects the row as usual.
    QCOMPARE(list->currentRow(), 0);

    window->cmdSave->click();
    // Accept stores the cut name shown in the sample, not the list's full text.
    QCOMPARE(mdlGlobal.Schriftart, shown);
}

void TestSettingsWindow::swatchThenAcceptStoresTheColour_data()
{
    QTest::addColumn<QString>("swatch");
    QTest::addColumn<platform::Color>("colour");
    QTest::newRow("blue") << u"colorBlue"_s << platform::Color(0x0000FF);
    QTest::newRow("green") << u"colorGreen"_s << platform::Color(0x00FF00);
    QTest::newRow("yellow") << u"colorYellow"_s << platform::Color(0xFFFF00);
    QTest::newRow("white") << u"colorWhite"_s << platform::Color(0xFFFFFF);
    QTest::newRow("cyan") << u"colorCyan"_s << platform::Color(0x00FFFF);
    QTest::newRow("purple") << u"Rectangle1"_s << platform::Color(0x7F007F);
    QTest::newRow("brown") << u"Rectangle2"_s << platform::Color(0x996633);
}

void TestSettingsWindow::swatchThenAcceptStoresTheColour()
{
    QFETCH(QString, swatch);
    QFETCH(platform::Color, colour);
    // A QPointer, because accepting deletes the window later; it becomes null once the deferred
    // delete runs.
    QPointer<FrmSettings> window = filledSettingsWindow();
    auto *rectangle = window->findChild<platform::Rectangle *>(swatch);
    QTest::mouseClick(rectangle, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(sampleColour(window), colour);
    QCOMPARE(rectangle->borderWidth(), 1);
    QCOMPARE(window->colorRed->borderWidth(), 2);
    // Before accept, mdlGlobal still holds the first-run red as a qint32, so a swatch click
    // changes only the window.
    QCOMPARE(mdlGlobal.Schriftfarbe, platform::Variant(qint32(0xFF0000)));

    window->cmdSave->click();
    QCOMPARE(platform::variantToColor(mdlGlobal.Schriftfarbe), colour);
    QCOMPARE(frmMain()->lblAnzeige01->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, colour);
    // In the file the colour is the line "#3 " followed by colorToText's text and a CR.
    QVERIFY(readPreferencesFile().contains("#3 " + platform::colorToText(colour).toLatin1() + '\r'));

    // A restart reads the colour back, and the window shows it again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the deferred delete, the accepted window is gone.
    QVERIFY(window.isNull());
    // Emptying mdlGlobal and loading the file stands for a restart, and load must report that it
    // found the file.
    mdlGlobal = {};
    QCOMPARE(QCoro::waitFor(preferences::load(mdlGlobal)), preferences::LoadResult::Loaded);
    QCOMPARE(platform::variantToColor(mdlGlobal.Schriftfarbe), colour);
    // A new instance is built here, and it must show the colour read back from the file.
    QCOMPARE(sampleColour(filledSettingsWindow()), colour);
}

void TestSettingsWindow::returnInTheSizeBoxKeepsItsEntries()
{
    FrmSettings *window = shownSettingsWindow();
    window->cboFontSize->setFocus();
    QTRY_VERIFY(window->cboFontSize->hasFocus());
    window->cboFontSize->lineEdit()->clear();
    QTest::keyClicks(window->cboFontSize, u"33"_s);
    // An editable QComboBox inserts its text on Return by default. The list must keep its seven
    // entries while the text stays "33".
    QTest::keyClick(window->cboFontSize, Qt::Key_Return);
    QStringList entries;
    for (int i = 0; i < window->cboFontSize->count(); ++i)
        entries << window->cboFontSize->itemText(i);
    QCOMPARE(entries, (QStringList { u"10"_s, u"20"_s, u"30"_s, u"40"_s, u"50"_s, u"60"_s, u"70"_s }));
    QCOMPARE(window->cboFontSize->currentText(), u"33"_s);
}

// Return and Enter press the focused button as Space does; on any other
// control they press nothing, so a Return typed into a field neither
// accepts nor discards.
void TestSettingsWindow::keysOnTheFocusedControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saves");
    // Each of the three keys is tried on both buttons. Both buttons close the window, but only
    // accept saves.
    const std::pair<const char *, int> keys[]
        = { { "Return", Qt::Key_Return }, { "Enter", Qt::Key_Enter }, { "Space", Qt::Key_Space } };
    for (const auto &[keyName, key] : keys) {
        QTest::addRow("%s on accept", keyName) << u"cmdSave"_s << key << true << true;
        QTest::addRow("%s on discard", keyName) << u"cmdCancel"_s << key << true << false;
    }
    // On a field, the size box, the check box or the list, the key must leave the window open and
    // nothing saved.
    QTest::newRow("Return in the nick") << u"txtNick"_s << int(Qt::Key_Return) << false << false;
    QTest::newRow("Enter in the city") << u"txtOrt"_s << int(Qt::Key_Enter) << false << false;
    QTest::newRow("Return in the size box") << u"cboFontSize"_s << int(Qt::Key_Return) << false << false;
    QTest::newRow("Return on the check box") << u"chkAllowSeeMode"_s << int(Qt::Key_Return) << false << false;
    QTest::newRow("Return in the font list") << u"lstSchriftartenliste"_s << int(Qt::Key_Return) << false << false;
}

void TestSettingsWindow::keysOnTheFocusedControl()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(bool, saves);
    // Kept so the check below can tell an accept, which stores "Bonn", from a discard.
    const QString storedCity = mdlGlobal.SeeModeOrt;
    QPointer<FrmSettings> window = shownSettingsWindow();
    window->txtOrt->setText(u"Bonn"_s);
    auto *focused = window->findChild<QWidget *>(control);
    focused->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(focused->hasFocus());

    // Enter is the keypad key, so it is sent with KeypadModifier, as a real keypad press would be.
    const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    // Sent to whichever widget holds the focus, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    // Runs the deferred deletes, so a closed window's QPointer is null when it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.isNull(), closes);
    QCOMPARE(QFile::exists(preferences::filePath()), saves);
    QCOMPARE(mdlGlobal.SeeModeOrt, saves ? u"Bonn"_s : storedCity);
}

void TestSettingsWindow::swatchClickChangesOnlyTheColour_data()
{
    QTest::addColumn<QString>("swatch");
    // Every swatch is tried, including the red one that marks the first-run colour.
    for (const char *name :
        { "colorRed", "colorBlue", "colorGreen", "colorYellow", "colorWhite", "colorCyan", "Rectangle2", "Rectangle1" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A size typed but not yet checked stays as typed, with the focus in its box:
// the click neither takes the focus nor makes the box check its text.
void TestSettingsWindow::swatchClickChangesOnlyTheColour()
{
    QFETCH(QString, swatch);
    // No swatch is black, so every click changes the sample, and mdlGlobal must still read black
    // afterwards.
    mdlGlobal.Schriftfarbe = platform::Variant(qint32(0x000000));
    FrmSettings *window = shownSettingsWindow();
    // The other controls are moved away from their opening values, so the snapshot can catch any
    // reset the click causes.
    window->chkAllowSeeMode->setChecked(true);
    window->txtNick->setText(u"Anna"_s);
    window->txtOrt->setText(u"Bonn"_s);
    window->txtAIM->setText(u"anna"_s);
    window->lstSchriftartenliste->setCurrentRow(1);
    window->cboFontSize->setFocus();
    QTRY_VERIFY(window->cboFontSize->hasFocus());
    window->cboFontSize->lineEdit()->clear();
    // "99" is above the range, so a focus-out check would replace it with the stored size. If it
    // is still there, the check did not run.
    QTest::keyClicks(window->cboFontSize, u"99"_s);
    // Snapshot of every value the click must leave alone, including the size box's unchecked text.
    const auto fields = [window] {
        return QStringList { window->cboFontSize->currentText(), window->txtNick->text(), window->txtOrt->text(),
            window->txtLand->text(), window->txtAIM->text(), window->chkAllowSeeMode->isChecked() ? u"on"_s : u"off"_s,
            window->cboSprache->currentText(), window->lblSchriftbeispiel->text(),
            QString::number(window->lstSchriftartenliste->currentRow()) };
    };
    const QStringList before = fields();

    auto *rectangle = window->findChild<platform::Rectangle *>(swatch);
    QTest::mouseClick(rectangle, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(sampleColour(window), platform::Color(rectangle->fillColor().rgb() & 0xFFFFFF));
    QCOMPARE(fields(), before);
    QVERIFY(window->cboFontSize->hasFocus());
    QVERIFY(window->isVisible());
    QCOMPARE(mdlGlobal.Schriftfarbe, platform::Variant(qint32(0x000000)));
}

void TestSettingsWindow::sizeStepsByArrowKeys_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("afterOne");
    QTest::addColumn<QString>("afterTwo");
    const int up = Qt::Key_Up, down = Qt::Key_Down;
    // A step goes to the next listed size strictly below or above the shown number, so 55 steps
    // down to 50 and 50 steps down to 40.
    QTest::newRow("Down from a size between two") << u"55"_s << down << u"50"_s << u"40"_s;
    QTest::newRow("Up from a size between two") << u"55"_s << up << u"60"_s << u"70"_s;
    QTest::newRow("Down from a listed size") << u"50"_s << down << u"40"_s << u"30"_s;
    QTest::newRow("Up from a listed size") << u"50"_s << up << u"60"_s << u"70"_s;
    // 12.5 steps down to 10, and from 10 Down stays put.
    QTest::newRow("Down from a fraction") << u"12.5"_s << down << u"10"_s << u"10"_s;
    // The page keys step one entry, as the arrow keys do.
    QTest::newRow("Page down") << u"55"_s << int(Qt::Key_PageDown) << u"50"_s << u"40"_s;
    QTest::newRow("Page up") << u"55"_s << int(Qt::Key_PageUp) << u"60"_s << u"70"_s;
    QTest::newRow("Down from blanks around a number") << u" 30 "_s << down << u"20"_s << u"10"_s;
    // Below 10 there is no lower entry, so 5 stays at 5. Above 70, Down starts from 70.
    QTest::newRow("Down from below the smallest") << u"5"_s << down << u"5"_s << u"5"_s;
    QTest::newRow("Up from below the smallest") << u"5"_s << up << u"10"_s << u"20"_s;
    QTest::newRow("Up from the largest") << u"70"_s << up << u"70"_s << u"70"_s;
    QTest::newRow("Down from above the largest") << u"99"_s << down << u"70"_s << u"60"_s;
}

// The size box steps from the size it shows, whichever entry was chosen last
// (here the third).
void TestSettingsWindow::sizeStepsByArrowKeys()
{
    QFETCH(QString, shown);
    QFETCH(int, key);
    QFETCH(QString, afterOne);
    QFETCH(QString, afterTwo);
    FrmSettings *window = shownSettingsWindow();
    // Index 2 ("30") is chosen first and the edit text is then overwritten, so the steps show they
    // start from the text, not from the index.
    window->cboFontSize->setCurrentIndex(2);
    window->cboFontSize->setEditText(shown);
    window->cboFontSize->setFocus();
    QTRY_VERIFY(window->cboFontSize->hasFocus());
    QTest::keyClick(window->cboFontSize, Qt::Key(key));
    QCOMPARE(window->cboFontSize->currentText(), afterOne);
    QTest::keyClick(window->cboFontSize, Qt::Key(key));
    QCOMPARE(window->cboFontSize->currentText(), afterTwo);
}

void TestSettingsWindow::acceptOnAFullDiskKeepsTheFileAndSaysSo()
{
    FullFileSystem disk;
    if (!disk.isValid())
        QSKIP(disk.skipReason());
    // Moves preferences::filePath() onto the small file system.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path()));
    // The current settings are written before the disk fills up, so a failed save can be detected
    // as a change to this file.
    const QByteArray old = preferences::serialize(mdlGlobal);
    {
        QFile file(preferences::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    QVERIFY(disk.fill());
    QStringList boxes;
    RecordedMessageBoxes recorded(&boxes);
    // Message boxes are recorded into boxes instead of being shown, for as long as recording
    // lives.
    const platform::Installed<platform::MessageBoxes> recording = platform::messageBoxes.install(&recorded);

    FrmSettings *window = shownSettingsWindow();
    // A 300-character city makes the new data differ from old, so any partial overwrite would show
    // in the comparison below.
    window->txtOrt->setText(QString(300, u'o'));
    window->cmdSave->click();
    // Restored before any check, because a failing QCOMPARE returns at once and later tests would
    // otherwise write to the full disk.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));

    QCOMPARE(readFile(disk.path()), old);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(u"Die Einstellungen konnten nicht gespeichert werden / The settings could not "
                                      u"be saved: "_s),
        qPrintable(boxes.first()));
    // The window stays open for another try; the settings are in force.
    QCOMPARE(frmSettings(), window);
    QVERIFY(window->isVisible());
    // mdlGlobal already holds the new city, although the file does not.
    QCOMPARE(mdlGlobal.SeeModeOrt, QString(300, u'o'));
}

void TestSettingsWindow::acceptWritesEveryValueBack()
{
    // No entry matches "German", so the box falls back to "English" when it opens.
    mdlGlobal.Sprache = u"German"_s; // matches no entry
    FrmSettings *window = filledSettingsWindow();
    QCOMPARE(window->cboSprache->currentText(), u"English"_s);
    window->chkAllowSeeMode->setChecked(true);
    // Blanks around the nick survive accept, while blanks around the size are trimmed: "  40 " is
    // stored as "40".
    window->txtNick->setText(u" Anna "_s);
    window->txtOrt->setText(u"Köln"_s);
    window->txtLand->setText(u"Deutschland"_s);
    window->txtAIM->setText(u"anna"_s);
    window->cboFontSize->setEditText(u"  40 "_s);
    // Calls the cell-click handler directly with row 0 and zeros for its other arguments. The
    // sample label then holds the name that accept must store.
    window->lstSchriftartenliste_CellClick(0, 0, 0, 0);
    const QString font = window->lblSchriftbeispiel->text();

    window->cmdSave->click();
    QCOMPARE(mdlGlobal.SeeModeStatus, 1);
    QCOMPARE(mdlGlobal.SeeModeNick, u" Anna "_s);
    QCOMPARE(mdlGlobal.SeeModeOrt, u"Köln"_s);
    QCOMPARE(mdlGlobal.SeeModeLand, u"Deutschland"_s);
    QCOMPARE(mdlGlobal.SeeModeAIMNick, u"anna"_s);
    QCOMPARE(mdlGlobal.Sprache, u"English"_s);
    QCOMPARE(mdlGlobal.Schriftart, font);
    QCOMPARE(mdlGlobal.Schriftgroesse, u"40"_s);
    // The colour was not changed, so the first-run red is written back as the text "&h00FF0000".
    QCOMPARE(mdlGlobal.Schriftfarbe, platform::Variant(u"&h00FF0000"_s));
    // The main display takes the accepted size as its pixel size.
    QCOMPARE(frmMain()->lblAnzeige01->font().pixelSize(), 40);
    // The file must equal exactly what serialize makes of mdlGlobal.
    QCOMPARE(readPreferencesFile(), preferences::serialize(mdlGlobal));
}

void TestSettingsWindow::nickRule_data()
{
    QTest::addColumn<bool>("modeOn");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("accepted");
    // With the mode off, any nick is accepted. With it on, an empty nick or reservedNick in any
    // letter case is refused, while a blank or a trailing blank makes the nick count as a
    // different one.
    QTest::newRow("mode off, empty nick") << false << QString() << true;
    QTest::newRow("mode off, reserved nick") << false << reservedNick << true;
    QTest::newRow("mode on, a nick") << true << u"Anna"_s << true;
    QTest::newRow("mode on, empty nick") << true << QString() << false;
    QTest::newRow("mode on, one blank") << true << u" "_s << true;
    QTest::newRow("mode on, reserved nick") << true << reservedNick << false;
    QTest::newRow("mode on, reserved nick in capitals") << true << reservedNick.toUpper() << false;
    QTest::newRow("mode on, reserved nick in mixed case") << true << alternatingCase(reservedNick) << false;
    QTest::newRow("mode on, reserved nick with a blank") << true << reservedNick + u" "_s << true;
}

void TestSettingsWindow::nickRule()
{
    QFETCH(bool, modeOn);
    QFETCH(QString, nick);
    QFETCH(bool, accepted);
    QPointer<FrmSettings> window = shownSettingsWindow();
    window->chkAllowSeeMode->setChecked(modeOn);
    window->txtNick->setText(nick);
    // Focus starts on cmdSave, so that after a refusal the test can see it move to txtNick.
    window->cmdSave->setFocus();
    QTRY_VERIFY(window->cmdSave->hasFocus());

    window->cmdSave->click();
    // mdlGlobal takes the nick even when accept is refused.
    QCOMPARE(mdlGlobal.SeeModeNick, nick);
    QCOMPARE(QFile::exists(preferences::filePath()), accepted);
    // An accept closes the window, so frmSettings() no longer returns it. A refusal keeps the same
    // instance.
    QCOMPARE(frmSettings() == window, !accepted);
    if (!accepted) {
        QVERIFY(window->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), window->txtNick);
    }
}

void TestSettingsWindow::refusedAcceptThenDiscardKeepsTheNewSettings()
{
    mdlGlobal.Sprache = u"Deutsch"_s;
    QPointer<FrmSettings> window = filledSettingsWindow();
    window->chkAllowSeeMode->setChecked(true);
    window->txtNick->clear();
    window->txtOrt->setText(u"Bonn"_s);
    window->cboFontSize->setEditText(u"20"_s);
    window->cboSprache->setCurrentText(u"English"_s);
    // Calls the green swatch's mouse-down handler directly, with zero coordinates.
    window->colorGreen_MouseDown(0, 0);

    // Refused because the nick is empty with the mode on. The values are in force all the same.
    window->cmdSave->click();
    QCOMPARE(frmSettings(), window.data());
    // The switch to English has taken effect while the window is still open.
    QCOMPARE(window->windowTitle(), u"Klangfeld - Settings"_s);
    window->cmdCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());

    // After a refusal and a discard the file was never written, yet every value below is still in
    // force.
    QVERIFY(!QFile::exists(preferences::filePath()));
    QCOMPARE(mdlGlobal.SeeModeStatus, 1);
    QCOMPARE(mdlGlobal.SeeModeOrt, u"Bonn"_s);
    QCOMPARE(mdlGlobal.Schriftgroesse, u"20"_s);
    QCOMPARE(mdlGlobal.Sprache, u"English"_s);
    QCOMPARE(frmMain()->lblAnzeige01->font().pixelSize(), 20);
    // The green colour reached the main display's second label as well.
    QCOMPARE(frmMain()->lblAnzeige02->palette().color(QPalette::WindowText), QColor(Qt::green));
    // The new instance from frmSettings() also carries the English title.
    QCOMPARE(frmSettings()->windowTitle(), u"Klangfeld - Settings"_s);
}

void TestSettingsWindow::discardThenReopenShowsStoredSettings_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("discard button") << false;
    QTest::newRow("Escape key") << true;
}

void TestSettingsWindow::discardThenReopenShowsStoredSettings()
{
    QFETCH(bool, byEscape);
    mdlGlobal.SeeModeNick = u"Anna"_s;
    QPointer<FrmSettings> window = shownSettingsWindow();
    window->txtNick->setText(u"Bert"_s);
    window->cboFontSize->setEditText(u"30"_s);
    window->chkAllowSeeMode->setChecked(true);
    // Colour and font are changed too, so the reopened window must show each of them restored.
    window->Rectangle1_MouseDown(0, 0);
    window->lstSchriftartenliste_CellClick(0, 0, 0, 0);

    // Escape in a text field discards the changes, just as the button does.
    if (byEscape)
        QTest::keyClick(window->txtNick, Qt::Key_Escape);
    else
        window->cmdCancel->click();
    // Hidden at once, while the QPointer is still valid because the deferred delete has not run
    // yet.
    QVERIFY(window->isHidden());
    QCOMPARE(mdlGlobal.SeeModeNick, u"Anna"_s);
    FrmSettings *reopened = filledSettingsWindow();
    QVERIFY(reopened != window);
    QCOMPARE(reopened->txtNick->text(), u"Anna"_s);
    // The reopened window shows the stored first-run values, not the discarded ones.
    QCOMPARE(reopened->cboFontSize->currentText(), u"55"_s);
    QVERIFY(!reopened->chkAllowSeeMode->isChecked());
    QCOMPARE(sampleColour(reopened), platform::Color(0xFF0000));
    QCOMPARE(reopened->lblSchriftbeispiel->text(), u"Arial"_s);
    QVERIFY(!QFile::exists(preferences::filePath()));
}

void TestSettingsWindow::messengerLinkFollowsTheScreenName()
{
    FrmSettings *window = filledSettingsWindow();
    window->txtAIM->setText(u"a b&c"_s);
    // The screen name goes into the link as typed, without escaping, as soon as the text is set.
    QCOMPARE(
        window->lblAIMUrl->text(), u"aim:goim?screenname=a b&c&&message=Hi...+Ich+habe+dich+bei+Klangfeld+gesehen."_s);
    QVERIFY(window->lblAIMUrl->isHidden());
}

void TestSettingsWindow::firstRunEndToEnd()
{
    // With mdlGlobal emptied, App::Open takes the first-run path, which opens the settings window
    // modally.
    mdlGlobal = {};
    struct Seen
    {
        bool modalOverMain = false;
        QString nick, size, sample, language;
        platform::Color colour = 0;
    } seen;
    bool driven = false;
    // App::Open returns only after that window closes, so a 10 ms timer drives the window from
    // inside the wait.
    QTimer driver;
    QDeadlineTimer deadline(30000);
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, this, [&] {
        auto *window = qobject_cast<FrmSettings *>(QApplication::activeModalWidget());
        // After 30 seconds the driver stops and rejects any settings window, so the test fails
        // instead of hanging; driven stays false in that case.
        if (deadline.hasExpired()) {
            driver.stop();
            if (window)
                window->reject();
            return;
        }
        // Waits until the active modal widget is a visible FrmSettings.
        if (!window || !window->isVisible())
            return;
        // Stopped before anything else, so this handler drives the window only once.
        driver.stop();
        // Records what the window shows before accept changes anything.
        seen = { window->windowModality() == Qt::WindowModal && window->parentWidget() == existingFrmMain(),
            window->txtNick->text(), window->cboFontSize->currentText(), window->lblSchriftbeispiel->text(),
            window->cboSprache->currentText(), sampleColour(window) };
        driven = true;
        window->cmdSave->click();
    });
    driver.start();

    QCoro::waitFor(m_app->Open());
    QVERIFY(driven);
    QVERIFY(seen.modalOverMain);
    QCOMPARE(seen.nick, u"-"_s);
    QCOMPARE(seen.size, u"55"_s);
    QCOMPARE(seen.sample, u"Arial"_s);
    QCOMPARE(seen.colour, platform::Color(0xFF0000));
    QCOMPARE(seen.language, u"English"_s);
    // Accept stored the selected language and wrote the file.
    QCOMPARE(mdlGlobal.Sprache, u"English"_s);
    QCOMPARE(readPreferencesFile(), preferences::serialize(mdlGlobal));
    // The language appears in the file as "#A " followed by the name and a CR.
    QVERIFY(readPreferencesFile().contains("#A English\r"));
    // A new, hidden and filled instance waits for the menu command.
    QVERIFY(frmSettings()->isHidden());
    QCOMPARE(frmSettings()->windowTitle(), u"Klangfeld - Settings"_s);
}

// The menu command comes again while a new instance still lists its fonts
// (a double press, a held key): the window is shown once, and filled.
void TestSettingsWindow::menuCommandWhileTheWindowFillsItself()
{
    // More than two families give the new window a list to fill while the second command arrives.
    QVERIFY(QFontDatabase::families().size() > 2);
    mdlGlobal.SeeModeNick = u"Anna"_s;
    QStringList shownNicks;
    QTimer driver;
    driver.setInterval(10);
    // Records the nick shown by each visible settings window and cancels it, so every showing is
    // counted.
    connect(&driver, &QTimer::timeout, this, [&] {
        auto *window = qobject_cast<FrmSettings *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        shownNicks << window->txtNick->text();
        window->cmdCancel->click();
    });
    driver.start();
    int commandsDone = 0;
    // Both triggers are queued back to back, so the second runs while the first command is still
    // waiting on its window.
    for (int press = 0; press < 2; ++press) {
        QTimer::singleShot(0, frmMain(), [&commandsDone] {
            frmMain()->mnuEinstellungen()->trigger();
            ++commandsDone;
        });
    }
    // Both commands must have returned, with exactly one window shown.
    QTRY_COMPARE(commandsDone, 2);
    QTRY_COMPARE(shownNicks, QStringList { u"Anna"_s });
    // The second command shows nothing, neither at once nor later.
    QTest::qWait(300);
    // The 300 ms wait would catch a second window that shows up late.
    QCOMPARE(shownNicks, QStringList { u"Anna"_s });
}

QTEST_MAIN(TestSettingsWindow)
#include "test_settingswindow.moc"
