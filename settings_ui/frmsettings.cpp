// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings_ui/frmsettings.h"

#include "app/mdlglobal.h"
#include "app/preferences.h"
#include "display/displaystyle.h"
#include "i18n/multilan.h"
#include "platform/base/messagebox.h"
#include "platform/base/plugins.h"
#include "platform/base/text.h"
#include "platform/gui/controls.h"
#include "platform/gui/design.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/drawcontrol.h"
#include "platform/gui/screenfit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>

#include <functional>
#include <vector>

using namespace std::chrono_literals;

using namespace Qt::Literals::StringLiterals;

namespace {

using platform::design::DesignClass;
using platform::design::PropertyList;
namespace win = platform::design::window;
namespace design = platform::design;

QPointer<FrmSettings> settingsWindow;

const QString systemFontName = u"System"_s;

QByteArray settingsWindowList()
{
    return PropertyList()
        .integer(win::width, 710)
        .integer(win::height, 481)
        .text(win::title, u"Klangfeld - Einstellungen"_s)
        .flag(win::flag09)
        .integer(win::frameKind, win::sheetFrame)
        .colour(win::background, 0xFFFFFF)
        .integer(win::minWidth, 64)
        .integer(win::minHeight, 64)
        .integer(win::maxWidth, 32000)
        .integer(win::maxHeight, 32000)
        .bytes();
}

// The entries every control of this window has: enabled, auto-deactivate on.
PropertyList controlList(const QString &name, const QString &parent, QRect geometry, bool visible = true)
{
    return design::controlList(name, geometry, visible, true, true, parent);
}

QByteArray groupBoxList(const QString &name, const QString &parent, QRect geometry, const QString &caption)
{
    namespace box = design::groupBox;
    return controlList(name, parent, geometry)
        .text(box::caption, caption)
        .text(box::fontName, systemFontName)
        .integer(box::fontSize, 12)
        .bytes();
}

struct TextLook
{
    int size = 12;
    bool centred = false;
    bool wrapped = false;
    bool visible = true;
};

QByteArray staticTextList(
    const QString &name, const QString &parent, QRect geometry, const QString &text, TextLook look = {})
{
    namespace label = design::staticText;
    PropertyList list = controlList(name, parent, geometry, look.visible);
    list.text(label::text, text);
    if (look.centred)
        list.integer(label::alignment, label::centred);
    list.text(label::fontName, systemFontName).integer(label::fontSize, look.size);
    if (look.wrapped)
        list.flag(label::multiLine);
    return list.bytes();
}

QByteArray listboxList(const QString &name, const QString &parent, QRect geometry)
{
    namespace list = design::listbox;
    return controlList(name, parent, geometry)
        .text(list::fontName, systemFontName)
        .integer(list::fontSize, 12)
        .integer(list::columnCount, 1)
        .flag(list::flag2B)
        .integer(list::integer2C, -1)
        .flag(list::flag30)
        .integer(list::integer35, -1)
        .bytes();
}

QByteArray comboBoxList(const QString &name, const QString &parent, QRect geometry, const QString &entries)
{
    namespace combo = design::comboBox;
    return controlList(name, parent, geometry)
        .text(combo::fontName, systemFontName)
        .integer(combo::fontSize, 12)
        .text(combo::initialEntries, entries)
        .bytes();
}

QByteArray popupMenuList(const QString &name, const QString &parent, QRect geometry)
{
    namespace combo = design::comboBox;
    return controlList(name, parent, geometry)
        .text(combo::fontName, systemFontName)
        .integer(combo::fontSize, 12)
        .bytes();
}

QByteArray checkBoxList(const QString &name, const QString &parent, QRect geometry, const QString &caption)
{
    namespace box = design::checkBox;
    return controlList(name, parent, geometry)
        .text(box::caption, caption)
        .text(box::fontName, systemFontName)
        .integer(box::fontSize, 12)
        .bytes();
}

QByteArray editFieldList(
    const QString &name, const QString &parent, QRect geometry, const QString &text, int maximumLength = 0)
{
    namespace edit = design::editField;
    PropertyList list = controlList(name, parent, geometry);
    list.text(edit::text, text)
        .flag(edit::flag1B)
        .colour(edit::background, 0xFFFFFF)
        .flag(edit::flag24)
        .flag(edit::flag25)
        .text(edit::fontName, systemFontName)
        .integer(edit::fontSize, 12);
    if (maximumLength > 0)
        list.integer(edit::maximumLength, maximumLength);
    return list.flag(edit::flag3B).bytes();
}

QByteArray rectangleList(const QString &name, int left, platform::Color fill, int border = 1)
{
    namespace shape = design::rectangle;
    return controlList(name, u"grpAnzeige"_s, { left, 428, 20, 20 })
        .colour(shape::fill, fill)
        .integer(shape::borderWidth, border)
        .bytes();
}

// Runs a handler for one kind of event of a control; the handler's result
// tells whether the event is consumed.
class EventHook : public QObject
{
public:
    using Handler = std::function<bool(QEvent *)>;
    EventHook(QObject *watched, QEvent::Type type, Handler handler)
        : QObject(watched)
        , m_type(type)
        , m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == m_type && m_handler(event); }

private:
    QEvent::Type m_type;
    Handler m_handler;
};

platform::Color textColour(const QLabel *label)
{
    return label->palette().color(QPalette::Active, QPalette::WindowText).rgb() & 0xFFFFFF;
}

void setTextColour(QLabel *label, QColor colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

FrmSettings::FrmSettings()
{
    setObjectName(u"frmSettings"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    design::applyWindow(this, settingsWindowList());
    createControls();
    nameControls();
    orderControls();
    bindEvents();
}

void FrmSettings::createControls()
{
    auto make = [this]<typename Control>(Control *&slot, DesignClass designClass, const QByteArray &list) {
        slot = new Control(this);
        design::applyControl(slot, designClass, list);
    };
    auto makeButton = [this](platform::DrawControl *&slot, const QString &caption, const QByteArray &list) {
        slot = new platform::DrawControl(this);
        slot->setText(caption);
        const auto setIconType = reinterpret_cast<platform::DrawControlIconTypeSetFunction>(
            platform::pluginTable().drawControlIconTypeSet);
        // Without the entry point the button keeps its plain look.
        if (setIconType)
            setIconType(slot, 12, 27);
        design::applyControl(slot, DesignClass::DrawControl, list);
    };
    const QString onWindow; // no enclosing control
    const QString anzeige = u"grpAnzeige"_s;
    const QString seeMode = u"grpSeeMode"_s;
    const QString person = u"grpBenutzerinfo"_s;

    make(grpAnzeige, DesignClass::GroupBox,
        groupBoxList(anzeige, onWindow, { 20, 14, 221, 454 }, u"Einstellungen für die Anzeige"_s));
    make(lblSchriftartUeberschrift, DesignClass::StaticText,
        staticTextList(u"lblSchriftartUeberschrift"_s, anzeige, { 29, 39, 73, 20 }, u"Schriftart:"_s));
    make(lblSchriftbeispiel, DesignClass::StaticText,
        staticTextList(
            u"lblSchriftbeispiel"_s, anzeige, { 29, 326, 206, 49 }, u"Klangfeld"_s, { .size = 18, .centred = true }));
    make(lstSchriftartenliste, DesignClass::Listbox,
        listboxList(u"lstSchriftartenliste"_s, anzeige, { 29, 63, 206, 265 }));
    makeButton(cmdSave, u"Annehmen"_s, controlList(u"cmdSave"_s, onWindow, { 600, 448, 90, 20 }).bytes());
    makeButton(cmdCancel, u"Verwerfen"_s, controlList(u"cmdCancel"_s, onWindow, { 503, 448, 90, 20 }).bytes());
    make(lblSchriftgroesseUeberschrift, DesignClass::StaticText,
        staticTextList(u"lblSchriftgroesseUeberschrift"_s, anzeige, { 29, 387, 83, 20 }, u"Schriftgröße:"_s));
    make(cboFontSize, DesignClass::ComboBox,
        comboBoxList(u"cboFontSize"_s, anzeige, { 114, 386, 111, 22 }, u"10\r20\r30\r40\r50\r60\r70"_s));
    make(colorRed, DesignClass::Rectangle, rectangleList(u"colorRed"_s, 29, 0xFF0000, 2));
    make(colorBlue, DesignClass::Rectangle, rectangleList(u"colorBlue"_s, 55, 0x0000FF));
    make(colorYellow, DesignClass::Rectangle, rectangleList(u"colorYellow"_s, 109, 0xFFFF00));
    make(colorGreen, DesignClass::Rectangle, rectangleList(u"colorGreen"_s, 82, 0x00FF00));
    make(colorWhite, DesignClass::Rectangle, rectangleList(u"colorWhite"_s, 135, 0xFFFFFF));
    make(colorCyan, DesignClass::Rectangle, rectangleList(u"colorCyan"_s, 161, 0x00FFFF));
    make(Rectangle1, DesignClass::Rectangle, rectangleList(u"Rectangle1"_s, 211, 0x7F007F));
    make(Rectangle2, DesignClass::Rectangle, rectangleList(u"Rectangle2"_s, 186, 0x996633));
    make(grpSeeMode, DesignClass::GroupBox,
        groupBoxList(
            seeMode, onWindow, { 247, 86, 443, 293 }, u"Zeige mir was du hörst und ich zeige dir, was ich höre..."_s));
    make(chkAllowSeeMode, DesignClass::CheckBox,
        checkBoxList(u"chkAllowSeeMode"_s, seeMode, { 263, 111, 211, 20 }, u"Modus aktivieren"_s));
    make(grpBenutzerinfo, DesignClass::GroupBox,
        groupBoxList(person, seeMode, { 263, 135, 411, 228 }, u"zu deiner Person"_s));
    make(lblSeeModeNickUeberschrift, DesignClass::StaticText,
        staticTextList(u"lblSeeModeNickUeberschrift"_s, person, { 271, 158, 387, 20 },
            u"Folgender Name / Nick wird bei anderen angezeigt:"_s));
    make(txtNick, DesignClass::EditField, editFieldList(u"txtNick"_s, person, { 271, 179, 296, 22 }, {}, 200));
    make(lblPflichtfeldhinweis, DesignClass::StaticText,
        staticTextList(u"lblPflichtfeldhinweis"_s, person, { 568, 180, 69, 18 }, u"  (Pflichtfeld)"_s, { .size = 10 }));
    make(lblLocationUeberschrift, DesignClass::StaticText,
        staticTextList(u"lblLocationUeberschrift"_s, person, { 271, 213, 395, 26 },
            u"Wenn man weiß, wo die Leute sind, ist es interessanter:"_s));
    make(lblOrtUeberschrift, DesignClass::StaticText,
        staticTextList(u"lblOrtUeberschrift"_s, person, { 271, 241, 28, 20 }, u"Ort:"_s));
    make(txtOrt, DesignClass::EditField, editFieldList(u"txtOrt"_s, person, { 303, 241, 139, 22 }, {}));
    make(lblLandUeberschrift, DesignClass::StaticText,
        staticTextList(u"lblLandUeberschrift"_s, person, { 447, 241, 52, 24 }, u"Land:"_s, { .centred = true }));
    make(txtLand, DesignClass::EditField, editFieldList(u"txtLand"_s, person, { 502, 240, 139, 22 }, u"Deutschland"_s));
    make(lblMessengerUeberschrift, DesignClass::StaticText,
        staticTextList(u"lblMessengerUeberschrift"_s, person, { 271, 277, 387, 35 },
            u"Du kannst anderen die Möglichkeit geben, dich direkt per AIM anzuschreiben und "
            u"vielleicht lernt man neue Leute kennen :o)"_s,
            { .wrapped = true }));
    make(txtAIM, DesignClass::EditField, editFieldList(u"txtAIM"_s, person, { 367, 313, 274, 22 }, {}));
    make(lblAIMUeberschrift, DesignClass::StaticText,
        staticTextList(u"lblAIMUeberschrift"_s, person, { 271, 314, 89, 21 }, u"Dein AIM-Nick:"_s));
    make(lblAIMUrl, DesignClass::StaticText,
        staticTextList(u"lblAIMUrl"_s, person, { 367, 334, 270, 15 }, u"aim:"_s, { .size = 9, .visible = false }));
    make(lblID, DesignClass::StaticText,
        staticTextList(u"lblID"_s, seeMode, { 486, 111, 122, 20 }, u"(ID)"_s, { .size = 10, .visible = false }));
    make(grpSprache, DesignClass::GroupBox,
        groupBoxList(u"grpSprache"_s, onWindow, { 247, 14, 443, 62 }, u"Sprache / Language"_s));
    make(cboSprache, DesignClass::PopupMenu, popupMenuList(u"cboSprache"_s, u"grpSprache"_s, { 263, 44, 156, 20 }));
}

// A screen reader names each field by the label beside it. The swatches show
// only their colour: they get names of their own. Tab reaches them, a click
// does not take the focus: it picks the colour and leaves the focused field,
// and what was typed there, alone. The language tables rewrite the names.
void FrmSettings::nameControls()
{
    platform::labelField(lblSchriftartUeberschrift, lstSchriftartenliste);
    platform::labelField(lblSchriftgroesseUeberschrift, cboFontSize);
    platform::labelField(lblSeeModeNickUeberschrift, txtNick);
    platform::labelField(lblOrtUeberschrift, txtOrt);
    platform::labelField(lblLandUeberschrift, txtLand);
    platform::labelField(lblAIMUeberschrift, txtAIM);
    const QString names[] = { u"Rot"_s, u"Blau"_s, u"Grün"_s, u"Gelb"_s, u"Weiß"_s, u"Cyan"_s, u"Braun"_s, u"Lila"_s };
    const auto swatches = swatchesOnScreen();
    for (size_t i = 0; i < swatches.size(); ++i) {
        swatches[i]->setAccessibleName(names[i]);
        swatches[i]->setFocusPolicy(Qt::TabFocus);
    }
}

// The controls are made in an order of their own; Tab and screen readers go
// as the eye does: down the display group on the left, then the language and
// the listening mode on the right, then the buttons, each label before its
// field. A screen reader takes a group's controls in the order of its
// children, which raising each in turn sets; no two of them overlap but the
// sample and the list's bottom edge, where the sample draws no text.
void FrmSettings::orderControls()
{
    std::vector<QWidget *> order = { grpAnzeige, lblSchriftartUeberschrift, lstSchriftartenliste, lblSchriftbeispiel,
        lblSchriftgroesseUeberschrift, cboFontSize };
    for (platform::Rectangle *swatch : swatchesOnScreen())
        order.push_back(swatch);
    order.insert(order.end(),
        { grpSprache, cboSprache, grpSeeMode, chkAllowSeeMode, lblID, grpBenutzerinfo, lblSeeModeNickUeberschrift,
            txtNick, lblPflichtfeldhinweis, lblLocationUeberschrift, lblOrtUeberschrift, txtOrt, lblLandUeberschrift,
            txtLand, lblMessengerUeberschrift, lblAIMUeberschrift, txtAIM, lblAIMUrl, cmdCancel, cmdSave });
    QWidget *previousStop = nullptr;
    for (QWidget *control : order) {
        control->raise();
        if (!(control->focusPolicy() & Qt::TabFocus))
            continue;
        if (previousStop)
            setTabOrder(previousStop, control);
        previousStop = control;
    }
}

std::array<platform::Rectangle *, 8> FrmSettings::swatchesOnScreen() const
{
    return { colorRed, colorBlue, colorGreen, colorYellow, colorWhite, colorCyan, Rectangle2, Rectangle1 };
}

void FrmSettings::bindEvents()
{
    // A cell click comes before the list's own handling of the press.
    new EventHook(lstSchriftartenliste->viewport(), QEvent::MouseButtonPress, [this](QEvent *event) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex cell = lstSchriftartenliste->indexAt(at);
        return cell.isValid() && lstSchriftartenliste_CellClick(cell.row(), cell.column(), at.x(), at.y());
    });
    // Qt names the current row to screen readers only when another becomes
    // current; entering the list, which opens on the typeface in use, names
    // it too, after the list itself.
    new EventHook(lstSchriftartenliste, QEvent::FocusIn, [this](QEvent *) {
        QMetaObject::invokeMethod(this, &FrmSettings::announceCurrentTypeface, Qt::QueuedConnection);
        return false;
    });
    // Keys select rows too. Entering the list by Tab with no row current (the
    // typeface in use not installed) makes its first row current but selects
    // nothing, and so changes no typeface.
    connect(lstSchriftartenliste, &QListWidget::itemSelectionChanged, this, &FrmSettings::showSelectedFont);
    connect(cmdSave, &platform::DrawControl::Action, this, &FrmSettings::cmdSave_Action);
    connect(cmdCancel, &platform::DrawControl::Action, this, &FrmSettings::cmdCancel_Action);
    new EventHook(cboFontSize, QEvent::KeyPress, [this](QEvent *event) {
        const auto *key = static_cast<QKeyEvent *>(event);
        return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && stepFontSize(key->key());
    });
    // Opening the combo box's own list is no loss of focus.
    new EventHook(cboFontSize, QEvent::FocusOut, [this](QEvent *event) {
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            cboFontSize_LostFocus();
        return false;
    });
    const std::pair<platform::Rectangle *, bool (FrmSettings::*)(int, int)> swatches[] = {
        { colorRed, &FrmSettings::colorRed_MouseDown },
        { colorBlue, &FrmSettings::colorBlue_MouseDown },
        { colorYellow, &FrmSettings::colorYellow_MouseDown },
        { colorGreen, &FrmSettings::colorGreen_MouseDown },
        { colorWhite, &FrmSettings::colorWhite_MouseDown },
        { colorCyan, &FrmSettings::colorCyan_MouseDown },
        { Rectangle1, &FrmSettings::Rectangle1_MouseDown },
        { Rectangle2, &FrmSettings::Rectangle2_MouseDown },
    };
    for (const auto &[rectangle, handler] : swatches) {
        connect(rectangle, &platform::Rectangle::MouseDown, this, handler);
        // clang 14 cannot capture a structured binding
        platform::Rectangle *swatch = rectangle;
        connect(swatch, &platform::Rectangle::Chosen, this, [this, swatch] { takeSwatchColour(swatch); });
    }
    connect(txtAIM, &QLineEdit::textChanged, this, &FrmSettings::txtAIM_TextChange);
    connect(cboSprache, &QComboBox::currentIndexChanged, this, &FrmSettings::announceLanguage);
}

platform::Task<> FrmSettings::Open()
{
    const QPointer<FrmSettings> self(this);
    MultiLanSet();
    lblID->setText(u"("_s + QString::number(mdlGlobal.ID) + u")"_s);
    const bool listed = co_await fillFontList();
    if (!listed || !self)
        co_return;
    QFont sampleFont = lblSchriftbeispiel->font();
    sampleFont.setFamilies({ mdlGlobal.Schriftart });
    lblSchriftbeispiel->setFont(sampleFont);
    lblSchriftbeispiel->setText(mdlGlobal.Schriftart);
    showSampleColour(QColor::fromRgb(0xFF000000u | platform::variantToColor(mdlGlobal.Schriftfarbe)));
    cboFontSize->setEditText(mdlGlobal.Schriftgroesse);
    if (mdlGlobal.SeeModeStatus == 1)
        chkAllowSeeMode->setChecked(true);
    else if (mdlGlobal.SeeModeStatus == 0)
        chkAllowSeeMode->setChecked(false);
    txtNick->setText(mdlGlobal.SeeModeNick);
    txtOrt->setText(mdlGlobal.SeeModeOrt);
    txtLand->setText(mdlGlobal.SeeModeLand);
    txtAIM->setText(mdlGlobal.SeeModeAIMNick);
    cboSprache->addItem(u"Deutsch"_s);
    cboSprache->addItem(u"English"_s);
    co_await selectLanguage();
    if (!self || platform::quitting())
        co_return;
    m_filled = true;
    emit filled();
}

platform::Task<> FrmSettings::untilFilled()
{
    if (m_filled)
        co_return;
    // Filling ends by itself; the deadline only guards against a font list
    // that never ends.
    platform::Promise<bool> done(60s);
    const auto resolve = [done] { done.resolve(true); };
    connect(this, &FrmSettings::filled, qApp, resolve, Qt::SingleShotConnection);
    connect(this, &QObject::destroyed, qApp, resolve, Qt::SingleShotConnection);
    co_await done;
}

// Leaves out the first of the system's font families; the count is asked
// anew for every row, since fonts may come and go while the loop yields.
// False when the window went or the program quits meanwhile.
platform::Task<bool> FrmSettings::fillFontList()
{
    const QPointer<FrmSettings> self(this);
    QStringList families;
    for (int i = 1; i <= (families = QFontDatabase::families()).size() - 1; ++i) {
        lstSchriftartenliste->addItem(families.at(i));
        const bool resumed = co_await platform::yieldToEventLoop();
        if (!resumed || !self)
            co_return false;
    }
    co_return true;
}

// When no entry matches, the last one stays selected.
platform::Task<> FrmSettings::selectLanguage()
{
    const QPointer<FrmSettings> self(this);
    for (int i = 0; i <= cboSprache->count() - 1; ++i) {
        cboSprache->setCurrentIndex(i);
        if (platform::textEquals(cboSprache->currentText(), mdlGlobal.Sprache))
            co_return;
        const bool resumed = co_await platform::yieldToEventLoop();
        if (!resumed || !self)
            co_return;
    }
}

bool FrmSettings::lstSchriftartenliste_CellClick(int row, int, int, int)
{
    const QString name = typefaceOfRow(row);
    lblSchriftbeispiel->setText(name);
    QFont sampleFont = lblSchriftbeispiel->font();
    sampleFont.setFamilies({ name });
    lblSchriftbeispiel->setFont(sampleFont);
    return false;
}

// Selected while hidden, the row would be named to screen readers as if the
// window had come up.
void FrmSettings::showEvent(QShowEvent *event)
{
    selectTypefaceInUse();
    QDialog::showEvent(event);
}

// A row names its typeface up to its first dot.
QString FrmSettings::typefaceOfRow(int row) const
{
    QString name = lstSchriftartenliste->item(row)->text();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name = name.left(dot);
    return name;
}

// The list opens on the row of the typeface in use, selected, so that Tab
// enters it there and a screen reader names it, not the first row as if it
// were chosen. A typeface no longer installed selects nothing.
void FrmSettings::selectTypefaceInUse()
{
    for (int row = 0; row < lstSchriftartenliste->count(); ++row) {
        if (typefaceOfRow(row) == lblSchriftbeispiel->text()) {
            lstSchriftartenliste->setCurrentRow(row);
            lstSchriftartenliste->scrollToItem(lstSchriftartenliste->item(row));
            return;
        }
    }
}

void FrmSettings::announceCurrentTypeface()
{
    const int row = lstSchriftartenliste->currentRow();
    if (!QAccessible::isActive() || row < 0 || !lstSchriftartenliste->hasFocus())
        return;
    QAccessibleEvent event(lstSchriftartenliste, QAccessible::Focus);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

// An entry chosen by the arrow keys, the box closed, Qt 6.4 reports to screen
// readers as a change of the box's name, which Orca drops for combo boxes,
// and a selection change, for which Orca asks the box for a selection
// interface it has only from Qt 6.5 on. Orca speaks an entry of the box's
// list that takes the focus.
void FrmSettings::announceLanguage(int index)
{
    if (!QAccessible::isActive() || index < 0 || !cboSprache->hasFocus() || cboSprache->view()->isVisible())
        return;
    QAccessibleEvent event(cboSprache->view(), QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

// The sample shows the selected row as a click on it would.
void FrmSettings::showSelectedFont()
{
    const QList<QListWidgetItem *> selected = lstSchriftartenliste->selectedItems();
    if (!selected.isEmpty())
        lstSchriftartenliste_CellClick(lstSchriftartenliste->row(selected.first()), 0, 0, 0);
}

bool FrmSettings::takeSwatchColour(const platform::Rectangle *swatch)
{
    showSampleColour(swatch->fillColor());
    return false;
}

// The swatch of the sample's colour, if one has it, is the one checked for
// screen readers.
void FrmSettings::showSampleColour(QColor colour)
{
    setTextColour(lblSchriftbeispiel, colour);
    for (platform::Rectangle *swatch : swatchesOnScreen())
        swatch->setChecked(swatch->fillColor().rgb() == colour.rgb());
}

bool FrmSettings::colorRed_MouseDown(int, int)
{
    return takeSwatchColour(colorRed);
}

bool FrmSettings::colorBlue_MouseDown(int, int)
{
    return takeSwatchColour(colorBlue);
}

bool FrmSettings::colorYellow_MouseDown(int, int)
{
    return takeSwatchColour(colorYellow);
}

bool FrmSettings::colorGreen_MouseDown(int, int)
{
    return takeSwatchColour(colorGreen);
}

bool FrmSettings::colorWhite_MouseDown(int, int)
{
    return takeSwatchColour(colorWhite);
}

bool FrmSettings::colorCyan_MouseDown(int, int)
{
    return takeSwatchColour(colorCyan);
}

bool FrmSettings::Rectangle1_MouseDown(int, int)
{
    return takeSwatchColour(Rectangle1);
}

bool FrmSettings::Rectangle2_MouseDown(int, int)
{
    return takeSwatchColour(Rectangle2);
}

// Up and Down go from the size shown to the next listed size above or below
// it; Qt's box would go on from the last entry chosen, or from the first when
// none was (55 went down to 10). False for other keys, and where the text is
// no number, so the box handles them itself. The listed sizes rise.
bool FrmSettings::stepFontSize(int key)
{
    const bool up = key == Qt::Key_Up || key == Qt::Key_PageUp;
    const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown;
    const QString shown = cboFontSize->currentText();
    if (!(up || down) || !platform::isNumeric(shown))
        return false;
    const double size = platform::stringVal(shown);
    int next = -1;
    for (int i = 0; i < cboFontSize->count(); ++i) {
        const double listed = platform::stringVal(cboFontSize->itemText(i));
        if (up ? listed > size : listed < size) {
            next = i;
            if (up)
                break;
        }
    }
    // Past either end the size stays.
    if (next >= 0) {
        cboFontSize->setCurrentIndex(next);
        cboFontSize->setEditText(cboFontSize->itemText(next));
    }
    return true;
}

void FrmSettings::cboFontSize_LostFocus()
{
    const QString size = cboFontSize->currentText();
    const bool refused = !platform::isNumeric(size) || platform::stringVal(size) < 10 || platform::stringVal(size) > 70;
    if (refused)
        cboFontSize->setEditText(mdlGlobal.Schriftgroesse);
}

void FrmSettings::txtAIM_TextChange()
{
    lblAIMUrl->setText(
        u"aim:goim?screenname="_s + txtAIM->text() + u"&&message=Hi...+Ich+habe+dich+bei+Klangfeld+gesehen."_s);
}

platform::Task<> FrmSettings::cmdSave_Action()
{
    mdlGlobal.SeeModeStatus = chkAllowSeeMode->isChecked() ? 1 : 0;
    mdlGlobal.SeeModeNick = txtNick->text();
    mdlGlobal.SeeModeOrt = txtOrt->text();
    mdlGlobal.SeeModeLand = txtLand->text();
    mdlGlobal.SeeModeAIMNick = txtAIM->text();
    if (!cboSprache->currentText().isEmpty())
        mdlGlobal.Sprache = cboSprache->currentText();
    mdlGlobal.Schriftart = lblSchriftbeispiel->text();
    mdlGlobal.Schriftgroesse = cboFontSize->currentText().trimmed();
    mdlGlobal.Schriftfarbe = platform::Variant(platform::colorToText(textColour(lblSchriftbeispiel)));
    Settings2Anzeige();
    MultiLanSet();
    if (!nickRuleHolds()) {
        txtNick->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // A save that failed leaves the window open, so the user can try again
    // once there is room, or discard; the settings stay in force either way.
    QString reason;
    if (!preferences::EinstellungenSpeichern(&reason)) {
        co_await platform::MsgBox(
            u"Die Einstellungen konnten nicht gespeichert werden / The settings could not be saved: "_s + reason);
        co_return;
    }
    closeWindow();
}

bool FrmSettings::nickRuleHolds() const
{
    if (mdlGlobal.SeeModeStatus == 0)
        return true;
    const QString nick = txtNick->text();
    return mdlGlobal.SeeModeStatus == 1 && !nick.isEmpty() && !platform::textEquals(nick.toLower(), reservedNick);
}

void FrmSettings::cmdCancel_Action()
{
    closeWindow();
}

void FrmSettings::closeWindow()
{
    if (settingsWindow == this)
        settingsWindow = nullptr;
    close();
}

// Escape and the window's close box discard, as cmdCancel does.
void FrmSettings::reject()
{
    if (settingsWindow == this)
        settingsWindow = nullptr;
    QDialog::reject();
}

platform::Task<> FrmSettings::ShowModalWithin(QWidget *parent)
{
    // Open yields while it fills the controls, so the menu command can come
    // again meanwhile: shown then, the window would offer its unfilled
    // controls for accepting. The first command shows it once it is filled;
    // others while that one is pending or shown do nothing.
    if (m_showPending)
        co_return;
    m_showPending = true;
    const QPointer<FrmSettings> self(this);
    co_await untilFilled();
    if (!self || !m_filled) {
        if (self)
            m_showPending = false;
        co_return;
    }
    // On a screen too small for the window (a scaled one, say) it is shrunk
    // to fit, and its controls scroll.
    if (!platform::fitsOnScreen(this, parent)) {
        platform::scrollContent(this);
        orderControls();
    }
    co_await platform::showModalWithin(this, parent);
    if (self)
        m_showPending = false;
}

FrmSettings *frmSettings()
{
    if (!settingsWindow) {
        settingsWindow = new FrmSettings;
        settingsWindow->Open();
    }
    return settingsWindow;
}
