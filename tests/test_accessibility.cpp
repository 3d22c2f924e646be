// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings window driven by keys alone, and read as a screen reader reads
// it: through Qt's accessibility interface.

#include "app/app.h"
#include "app/mdlglobal.h"
#include "app/preferences.h"
#include "display/frmmain.h"
#include "i18n/multilan.h"
#include "platform/gui/controls.h"
#include "platform/gui/drawcontrol.h"
#include "settings_ui/captions.h"
#include "settings_ui/frmsettings.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The settings window, once it has filled its controls (it lets the event
// loop run while it does).
FrmSettings *filledSettingsWindow()
{
    FrmSettings *window = frmSettings();
    QCoro::waitFor(window->untilFilled());
    return window;
}

// What a screen reader says for a control. Qt names a combo box by its value
// on X11 and Wayland and gives its label as the relation a screen reader
// reads; elsewhere the combo box's name is that label too.
QString spokenName(QWidget *control)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    if (!accessible)
        return u"<no interface>"_s;
    if (accessible->role() == QAccessible::ComboBox) {
        const auto labels = accessible->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return accessible->text(QAccessible::Name);
}

// The named control that has the keyboard focus (not the text part inside a
// combo box).
QWidget *focusedControl()
{
    QWidget *focused = QApplication::focusWidget();
    while (focused && focused->objectName().isEmpty())
        focused = focused->parentWidget();
    return focused;
}

QString focusedName()
{
    QWidget *focused = focusedControl();
    return focused ? focused->objectName() : u"<nothing>"_s;
}

platform::Color sampleColour(const FrmSettings *window)
{
    return window->lblSchriftbeispiel->palette().color(QPalette::Active, QPalette::WindowText).rgb() & 0xFFFFFF;
}

// A font row as the sample shows it: up to its first dot.
QString shownFontName(const QListWidgetItem *row)
{
    return row->text().section(u'.', 0, 0);
}

void press(Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(QApplication::focusWidget(), key);
}

// The controls Tab visits, as the window shows them: the display group top
// to bottom (swatches left to right), the language, the listening mode, the
// buttons.
const QStringList tabOrder
    = { u"lstSchriftartenliste"_s, u"cboFontSize"_s, u"colorRed"_s, u"colorBlue"_s, u"colorGreen"_s, u"colorYellow"_s,
          u"colorWhite"_s, u"colorCyan"_s, u"Rectangle2"_s, u"Rectangle1"_s, u"cboSprache"_s, u"chkAllowSeeMode"_s,
          u"txtNick"_s, u"txtOrt"_s, u"txtLand"_s, u"txtAIM"_s, u"cmdCancel"_s, u"cmdSave"_s };

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void spokenNames_data();
    void spokenNames();
    void tabFollowsTheWindow();
    void typefaceFollowsTheKeys_data();
    void typefaceFollowsTheKeys();
    void swatchChosenByKey_data();
    void swatchChosenByKey();
    void typefaceInUseIsNamed_data();
    void typefaceInUseIsNamed();
    void chosenSwatchIsChecked_data();
    void chosenSwatchIsChecked();
    void readingOrderFollowsTheWindow();
    void keyboardOnlyFromOpenToAccept();

private:
    // An open, active settings window: the keys go to the focused control of
    // the active window.
    FrmSettings *shownSettingsWindow();

    QTemporaryDir m_config;
    std::unique_ptr<App> m_app;
};

void TestAccessibility::initTestCase()
{
    installWindowCaptions();
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    m_app = std::make_unique<App>();
}

void TestAccessibility::init()
{
    QFile::remove(preferences::filePath());
    mdlGlobal = {};
    preferences::applyFirstRunValues(mdlGlobal, 42);
}

void TestAccessibility::cleanup()
{
    for (QWidget *window : QApplication::allWidgets()) {
        if (auto *settings = qobject_cast<FrmSettings *>(window))
            settings->cmdCancel_Action();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete existingFrmMain();
}

FrmSettings *TestAccessibility::shownSettingsWindow()
{
    FrmSettings *window = filledSettingsWindow();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the settings window did not become active");
    return window;
}

void TestAccessibility::spokenNames_data()
{
    QTest::addColumn<QString>("openedIn");
    QTest::addColumn<QString>("switchedTo");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    struct Names
    {
        const char16_t *control, *creation, *deutsch, *english;
    };
    // Fields say their label, the language box its group, the swatches their colour.
    const Names names[] = {
        { u"lstSchriftartenliste", u"Schriftart:", u"Schriftart:", u"Font:" },
        { u"cboFontSize", u"Schriftgröße:", u"Schriftgröße:", u"Font size:" },
        { u"colorRed", u"Rot", u"Rot", u"Red" },
        { u"colorBlue", u"Blau", u"Blau", u"Blue" },
        { u"colorGreen", u"Grün", u"Grün", u"Green" },
        { u"colorYellow", u"Gelb", u"Gelb", u"Yellow" },
        { u"colorWhite", u"Weiß", u"Weiß", u"White" },
        { u"colorCyan", u"Cyan", u"Cyan", u"Cyan" },
        { u"Rectangle2", u"Braun", u"Braun", u"Brown" },
        { u"Rectangle1", u"Lila", u"Lila", u"Purple" },
        { u"cboSprache", u"Sprache / Language", u"Sprache / Language", u"Language / Sprache" },
        { u"chkAllowSeeMode", u"Modus aktivieren", u"Modus aktivieren", u"activate interactive mode" },
        { u"txtNick", u"Folgender Name / Nick wird bei anderen angezeigt:",
            u"Folgender Name / Nick wird bei anderen angezeigt:", u"Display name:" },
        { u"txtOrt", u"Ort:", u"Ort:", u"City:" },
        { u"txtLand", u"Land:", u"Land:", u"Country:" },
        { u"txtAIM", u"Dein AIM-Nick:", u"iChat:", u"iChat:" },
        { u"cmdCancel", u"Verwerfen", u"Verwerfen", u"Cancel" },
        { u"cmdSave", u"Annehmen", u"Annehmen", u"OK" },
    };
    for (const Names &row : names) {
        const QString control = QString::fromUtf16(row.control);
        auto add = [&](const QString &openedIn, const QString &switchedTo, const char16_t *name) {
            QTest::addRow("%s, %s", qPrintable(switchedTo), qPrintable(control))
                << openedIn << switchedTo << control << QString::fromUtf16(name);
        };
        // The names follow a switch of language while the window exists.
        add(u"English"_s, u"Deutsch"_s, row.deutsch);
        add(u"Deutsch"_s, u"English"_s, row.english);
        // No table: the names the window is made with.
        add(u"German"_s, u"German"_s, row.creation);
    }
}

void TestAccessibility::spokenNames()
{
    QFETCH(QString, openedIn);
    QFETCH(QString, switchedTo);
    QFETCH(QString, control);
    QFETCH(QString, name);
    mdlGlobal.Sprache = openedIn;
    FrmSettings *window = filledSettingsWindow();
    mdlGlobal.Sprache = switchedTo;
    MultiLanSet();
    QCOMPARE(spokenName(window->findChild<QWidget *>(control)), name);
}

void TestAccessibility::tabFollowsTheWindow()
{
    FrmSettings *window = shownSettingsWindow();
    QCOMPARE(focusedName(), tabOrder.first());
    QStringList visited;
    for (qsizetype i = 0; i < tabOrder.size(); ++i) {
        visited << focusedName();
        QVERIFY2(!spokenName(focusedControl()).isEmpty(), qPrintable(focusedName()));
        press(Qt::Key_Tab);
    }
    QCOMPARE(visited, tabOrder);
    // Round again from the last control, and back with Shift+Tab.
    QCOMPARE(focusedName(), tabOrder.first());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusedName(), tabOrder.last());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focusedName(), tabOrder.at(tabOrder.size() - 2));
    QVERIFY(window->isVisible());
}

void TestAccessibility::typefaceFollowsTheKeys_data()
{
    QTest::addColumn<QList<Qt::Key>>("keys");
    QTest::addColumn<int>("row"); // -1: the last row; -2: none chosen
    // Entering the list makes row 0 current without choosing it; Down goes on
    // from there.
    QTest::newRow("entering only") << QList<Qt::Key> {} << -2;
    QTest::newRow("Space on the current row") << QList<Qt::Key> { Qt::Key_Space } << 0;
    QTest::newRow("Down") << QList<Qt::Key> { Qt::Key_Down } << 1;
    QTest::newRow("Down, Down, Up") << QList<Qt::Key> { Qt::Key_Down, Qt::Key_Down, Qt::Key_Up } << 1;
    QTest::newRow("End") << QList<Qt::Key> { Qt::Key_End } << -1;
    QTest::newRow("End, Home") << QList<Qt::Key> { Qt::Key_End, Qt::Key_Home } << 0;
}

// Row 0 is a name with a dot: the keys cut it as a click does.
void TestAccessibility::typefaceFollowsTheKeys()
{
    QFETCH(QList<Qt::Key>, keys);
    QFETCH(int, row);
    mdlGlobal.Schriftart = u"Stored Face"_s;
    FrmSettings *window = filledSettingsWindow();
    QListWidget *list = window->lstSchriftartenliste;
    QVERIFY(list->count() > 2);
    list->insertItem(0, u"Foo.Bar"_s);
    shownSettingsWindow();
    QCOMPARE(focusedName(), u"lstSchriftartenliste"_s);

    for (Qt::Key key : keys)
        press(key);
    if (row == -2) {
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(window->lblSchriftbeispiel->text(), u"Stored Face"_s);
    } else {
        const int chosen = row == -1 ? list->count() - 1 : row;
        QCOMPARE(list->currentRow(), chosen);
        const QString shown = shownFontName(list->item(chosen));
        QCOMPARE(window->lblSchriftbeispiel->text(), shown);
        QCOMPARE(window->lblSchriftbeispiel->font().families().value(0), shown);
        if (chosen == 0)
            QCOMPARE(shown, u"Foo"_s);
    }
    window->cmdSave->click();
    QCOMPARE(mdlGlobal.Schriftart, window->lblSchriftbeispiel->text());
}

void TestAccessibility::swatchChosenByKey_data()
{
    QTest::addColumn<int>("position"); // on screen, from the left
    QTest::addColumn<int>("key"); // 0: a screen reader's press
    QTest::addColumn<platform::Color>("colour");
    QTest::newRow("red by Space") << 0 << int(Qt::Key_Space) << platform::Color(0xFF0000);
    QTest::newRow("blue by Return") << 1 << int(Qt::Key_Return) << platform::Color(0x0000FF);
    QTest::newRow("green by Enter") << 2 << int(Qt::Key_Enter) << platform::Color(0x00FF00);
    QTest::newRow("yellow by a screen reader") << 3 << 0 << platform::Color(0xFFFF00);
    QTest::newRow("white by Space") << 4 << int(Qt::Key_Space) << platform::Color(0xFFFFFF);
    QTest::newRow("cyan by Return") << 5 << int(Qt::Key_Return) << platform::Color(0x00FFFF);
    QTest::newRow("brown by Enter") << 6 << int(Qt::Key_Enter) << platform::Color(0x996633);
    QTest::newRow("purple by a screen reader") << 7 << 0 << platform::Color(0x7F007F);
}

void TestAccessibility::swatchChosenByKey()
{
    QFETCH(int, position);
    QFETCH(int, key);
    QFETCH(platform::Color, colour);
    mdlGlobal.Schriftfarbe = platform::Variant(qint32(0x000000));
    FrmSettings *window = shownSettingsWindow();
    auto *swatch = qobject_cast<platform::Rectangle *>(window->findChild<QWidget *>(tabOrder.at(2 + position)));
    QVERIFY(swatch);
    const QImage unfocused = swatch->grab().toImage();

    press(Qt::Key_Tab, 2 + position);
    QCOMPARE(focusedControl(), swatch);
    QVERIFY2(swatch->grab().toImage() != unfocused, "the focus does not show");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(swatch);
    QCOMPARE(accessible->role(), QAccessible::RadioButton);
    QVERIFY(accessible->state().focused);
    if (key == 0) {
        QVERIFY(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        QTest::keyClick(swatch, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QCOMPARE(sampleColour(window), colour);
    // The key chose the colour and nothing else: the window stays, unsaved.
    QVERIFY(window->isVisible());
    QCOMPARE(mdlGlobal.Schriftfarbe, platform::Variant(qint32(0x000000)));
    QCOMPARE(swatch->borderWidth(), swatch == window->colorRed ? 2 : 1);
}

void TestAccessibility::typefaceInUseIsNamed_data()
{
    QTest::addColumn<QString>("inUse");
    QTest::addColumn<QString>("named"); // empty: no row
    QTest::newRow("an installed face") << u"Liberation Mono"_s << u"Liberation Mono"_s;
    QTest::newRow("a row cut at its dot") << u"Foo"_s << u"Foo.Bar"_s;
    QTest::newRow("a face not installed") << u"Stored Face"_s << QString();
}

// Entering the list by Tab, a screen reader names the row it enters on: the
// typeface in use, selected, and not the first row.
void TestAccessibility::typefaceInUseIsNamed()
{
    QFETCH(QString, inUse);
    QFETCH(QString, named);
    mdlGlobal.Schriftart = inUse;
    FrmSettings *window = frmSettings();
    QListWidget *list = window->lstSchriftartenliste;
    list->insertItem(0, u"Foo.Bar"_s);
    window = filledSettingsWindow();
    shownSettingsWindow();
    QCOMPARE(focusedName(), u"lstSchriftartenliste"_s);

    QAccessibleTableInterface *table = QAccessible::queryAccessibleInterface(list)->tableInterface();
    QStringList selected;
    for (QAccessibleInterface *cell : table->selectedCells())
        selected << cell->text(QAccessible::Name);
    QCOMPARE(selected, named.isEmpty() ? QStringList() : QStringList { named });
    if (!named.isEmpty())
        QCOMPARE(list->currentItem()->text(), named);
    QCOMPARE(window->lblSchriftbeispiel->text(), inUse);
}

void TestAccessibility::chosenSwatchIsChecked_data()
{
    QTest::addColumn<platform::Color>("stored");
    QTest::addColumn<QString>("checked"); // empty: none
    QTest::addColumn<QString>("chosen");
    QTest::newRow("red, then blue") << platform::Color(0xFF0000) << u"colorRed"_s << u"colorBlue"_s;
    QTest::newRow("brown, then purple") << platform::Color(0x996633) << u"Rectangle2"_s << u"Rectangle1"_s;
    QTest::newRow("a colour of no swatch, then white") << platform::Color(0x123456) << QString() << u"colorWhite"_s;
}

// A screen reader hears which swatch holds the sample's colour (offscreen, Qt
// passes on no events, so the state is what can be seen).
void TestAccessibility::chosenSwatchIsChecked()
{
    QFETCH(platform::Color, stored);
    QFETCH(QString, checked);
    QFETCH(QString, chosen);
    mdlGlobal.Schriftfarbe = platform::Variant(qint32(stored));
    FrmSettings *window = filledSettingsWindow();
    auto checkedSwatches = [window] {
        QStringList names;
        for (auto *swatch : window->findChildren<platform::Rectangle *>()) {
            const QAccessible::State state = QAccessible::queryAccessibleInterface(swatch)->state();
            if (!state.checkable)
                names << swatch->objectName() + u" cannot be checked"_s;
            else if (state.checked)
                names << swatch->objectName();
        }
        return names;
    };
    QCOMPARE(checkedSwatches(), checked.isEmpty() ? QStringList() : QStringList { checked });

    auto *swatch = window->findChild<platform::Rectangle *>(chosen);
    QAccessible::queryAccessibleInterface(swatch)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QCOMPARE(checkedSwatches(), QStringList { chosen });
}

// A screen reader walks the window in the order of its accessible children:
// the order the eye reads it in, each label before its field.
void TestAccessibility::readingOrderFollowsTheWindow()
{
    FrmSettings *window = filledSettingsWindow();
    QStringList read;
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            QAccessibleInterface *child = parent->child(i);
            if (child->state().invisible)
                continue;
            read << child->object()->objectName();
            if (child->role() == QAccessible::Grouping)
                walk(child);
        }
    };
    window->show();
    walk(QAccessible::queryAccessibleInterface(window));
    const QStringList expected = { u"grpAnzeige"_s, u"lblSchriftartUeberschrift"_s, u"lstSchriftartenliste"_s,
        u"lblSchriftbeispiel"_s, u"lblSchriftgroesseUeberschrift"_s, u"cboFontSize"_s, u"colorRed"_s, u"colorBlue"_s,
        u"colorGreen"_s, u"colorYellow"_s, u"colorWhite"_s, u"colorCyan"_s, u"Rectangle2"_s, u"Rectangle1"_s,
        u"grpSprache"_s, u"cboSprache"_s, u"grpSeeMode"_s, u"chkAllowSeeMode"_s, u"grpBenutzerinfo"_s,
        u"lblSeeModeNickUeberschrift"_s, u"txtNick"_s, u"lblPflichtfeldhinweis"_s, u"lblLocationUeberschrift"_s,
        u"lblOrtUeberschrift"_s, u"txtOrt"_s, u"lblLandUeberschrift"_s, u"txtLand"_s, u"lblMessengerUeberschrift"_s,
        u"lblAIMUeberschrift"_s, u"txtAIM"_s, u"cmdCancel"_s, u"cmdSave"_s };
    QCOMPARE(read, expected);
}

void TestAccessibility::keyboardOnlyFromOpenToAccept()
{
    QPointer<FrmSettings> window = shownSettingsWindow();
    const QString face = shownFontName(window->lstSchriftartenliste->item(1));

    press(Qt::Key_Down); // the typeface
    press(Qt::Key_Tab); // the size
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), u"40"_s);
    press(Qt::Key_Tab, 3); // the green swatch
    press(Qt::Key_Space);
    press(Qt::Key_Tab, 7); // past five swatches and the language
    QCOMPARE(focusedName(), u"chkAllowSeeMode"_s);
    press(Qt::Key_Space); // the listening mode on
    press(Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), u"Anna"_s);
    press(Qt::Key_Tab, 5); // past city, country, messenger name and discard
    QCOMPARE(focusedName(), u"cmdSave"_s);
    press(Qt::Key_Space);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QCOMPARE(mdlGlobal.Schriftart, face);
    QCOMPARE(mdlGlobal.Schriftgroesse, u"40"_s);
    QCOMPARE(platform::variantToColor(mdlGlobal.Schriftfarbe), platform::Color(0x00FF00));
    QCOMPARE(mdlGlobal.SeeModeStatus, 1);
    QCOMPARE(mdlGlobal.SeeModeNick, u"Anna"_s);
    QVERIFY(QFile::exists(preferences::filePath()));
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
