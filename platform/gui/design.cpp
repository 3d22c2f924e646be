// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/design.h"

#include "platform/gui/controls.h"
#include "platform/gui/screenfit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>

namespace platform::design {

// The platform's general interface font; fontNamed starts from it as well.
QFont systemFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

// Only the family changes for a name other than "System", so the size and the other font settings
// still come from the system font.
QFont fontNamed(const QString &name)
{
    QFont font = systemFont();
    if (name != QLatin1String("System"))
        font.setFamilies({ name });
    return font;
}

// A main window without a central widget, and any other kind of window, count as their own content
// area.
QWidget *contentArea(QWidget *window)
{
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window); mainWindow && mainWindow->centralWidget())
        return mainWindow->centralWidget();
    return window;
}

QSize contentSize(QWidget *window)
{
    return contentArea(window)->size();
}

namespace {

// The menu bar's share of a window's height: 0 when there is no menu widget, when it is hidden, or
// when it is a native menu bar drawn outside the window; otherwise the menu widget's size hint.
int menuBarHeight(QWidget *window)
{
    auto *mainWindow = qobject_cast<QMainWindow *>(window);
    if (!mainWindow || !mainWindow->menuWidget() || mainWindow->menuWidget()->isHidden())
        return 0;
    if (auto *bar = qobject_cast<QMenuBar *>(mainWindow->menuWidget()); bar && bar->isNativeMenuBar())
        return 0;
    return mainWindow->menuWidget()->sizeHint().height();
}

// A sheet slides out of its window on macOS; elsewhere Qt makes it a bare
// window that Wayland draws no title bar for, so a dialog window stands in.
#ifdef Q_OS_MACOS
constexpr Qt::WindowType sheetWindowType = Qt::Sheet;
#else
constexpr Qt::WindowType sheetWindowType = Qt::Dialog;
#endif

// QRgb is 0xAARRGGBB, so the colour's low 24 bits give red, green and blue and the top byte is
// forced to full opacity, whatever it held: 0x336699 becomes an opaque colour with red 0x33, green
// 0x66 and blue 0x99.
QColor toQColor(Color color)
{
    return QColor::fromRgb(QRgb(0xFF000000u | color));
}

// The font a list names by its name and size entries; "System" when it names none.
QFont listFont(const Properties &p, quint16 nameNumber, quint16 sizeNumber)
{
    QFont font = fontNamed(p.has(nameNumber) ? p.text(nameNumber) : QStringLiteral("System"));
    // setTypeSize ignores a size of 0 or less, so such a size keeps the system font's size.
    setTypeSize(font, p.integer(sizeNumber));
    return font;
}

void applyStaticText(QLabel *label, const Properties &p)
{
    using namespace staticText;
    label->setTextFormat(Qt::PlainText);
    label->setText(p.text(text));
    const bool multi = p.flag(multiLine);
    // Any alignment other than centred is shown left-aligned.
    const Qt::Alignment horizontal = p.integer(alignment) == centred ? Qt::AlignHCenter : Qt::AlignLeft;
    // Wrapping text starts at the top of its box; a single line is centred vertically.
    label->setAlignment(horizontal | (multi ? Qt::AlignTop : Qt::AlignVCenter));
    label->setWordWrap(multi);
    QFont font = listFont(p, fontName, fontSize);
    font.setBold(p.flag(bold));
    label->setFont(font);
    QPalette palette = label->palette();
    // A label draws its text in the WindowText role, so the colour goes there.
    palette.setColor(QPalette::WindowText, toQColor(p.colour(textColour)));
    label->setPalette(palette);
}

template<typename Widget>
bool applyTo(QWidget *control, const Properties &p, void (*apply)(Widget *, const Properties &))
{
    // A control of another type is left untouched and reported as a mismatch, so applyControl
    // stops before it changes the name or the geometry.
    auto *widget = qobject_cast<Widget *>(control);
    if (!widget)
        return false;
    apply(widget, p);
    return true;
}

void applyGroupBox(QGroupBox *box, const Properties &p)
{
    box->setTitle(p.text(groupBox::caption));
    box->setFont(listFont(p, groupBox::fontName, groupBox::fontSize));
}

// A list box shows exactly one column here, whatever the list asks for.
void applyListbox(QListWidget *list, const Properties &p)
{
    list->setFont(listFont(p, listbox::fontName, listbox::fontSize));
}

void applyComboBox(QComboBox *box, const Properties &p)
{
    box->setEditable(true);
    // Return in the text part keeps the entries as they were made.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFont(listFont(p, comboBox::fontName, comboBox::fontSize));
    const QString entries = p.text(comboBox::initialEntries);
    // QString::split on an empty string gives one empty entry, so this check keeps an empty list
    // from adding a blank line. Entries are separated by carriage returns: "a\rb" gives two
    // entries.
    if (!entries.isEmpty())
        box->addItems(entries.split(u'\r'));
    // The text part starts empty, whatever the entries are.
    box->setCurrentIndex(-1);
    box->clearEditText();
}

void applyPopupMenu(QComboBox *menu, const Properties &p)
{
    menu->setEditable(false);
    menu->setFont(listFont(p, comboBox::fontName, comboBox::fontSize));
}

void applyEditField(QLineEdit *field, const Properties &p)
{
    field->setText(p.text(editField::text));
    field->setFont(listFont(p, editField::fontName, editField::fontSize));
    // Without a background entry, the field keeps its palette's base colour.
    if (p.has(editField::background)) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, toQColor(p.colour(editField::background)));
        field->setPalette(palette);
    }
    // Only a positive maximum length is applied; 0 or less keeps QLineEdit's own limit.
    if (p.integer(editField::maximumLength) > 0)
        field->setMaxLength(p.integer(editField::maximumLength));
}

void applyCheckBox(QCheckBox *box, const Properties &p)
{
    box->setText(p.text(checkBox::caption));
    box->setFont(listFont(p, checkBox::fontName, checkBox::fontSize));
}

void applyRectangle(Rectangle *shape, const Properties &p)
{
    shape->setFillColor(toQColor(p.colour(rectangle::fill)));
    // A list without a border width entry gives a border of 1 pixel.
    shape->setBorderWidth(p.integer(rectangle::borderWidth, 1));
}

// Class-specific entries; false when the control is not of the class the list is for.
bool applyClassEntries(QWidget *control, DesignClass designClass, const Properties &p)
{
    switch (designClass) {
    case DesignClass::StaticText:
        return applyTo<QLabel>(control, p, applyStaticText);
    case DesignClass::GroupBox:
        return applyTo<QGroupBox>(control, p, applyGroupBox);
    case DesignClass::Listbox:
        return applyTo<QListWidget>(control, p, applyListbox);
    case DesignClass::ComboBox:
        return applyTo<QComboBox>(control, p, applyComboBox);
    case DesignClass::PopupMenu:
        return applyTo<QComboBox>(control, p, applyPopupMenu);
    case DesignClass::EditField:
        return applyTo<QLineEdit>(control, p, applyEditField);
    case DesignClass::CheckBox:
        return applyTo<QCheckBox>(control, p, applyCheckBox);
    case DesignClass::Rectangle:
        return applyTo<Rectangle>(control, p, applyRectangle);
    default:
        // Classes with no entries of their own get only the common control entries.
        return true;
    }
}

// Moves a control into the control its list names as enclosing, keeping its
// window position; returns the window position of that enclosing control.
QPoint placeInEnclosingControl(QWidget *control, const QString &parentName)
{
    QWidget *window = control->window();
    QWidget *content = contentArea(window);
    // With no enclosing control named or found, the control stays where it is and the origin is
    // (0,0), so its position is taken as is.
    if (parentName.isEmpty())
        return {};
    // findChild searches the whole content tree and takes the first widget with that object name.
    auto *enclosing = content->findChild<QWidget *>(parentName);
    if (!enclosing)
        return {};
    control->setParent(enclosing);
    // The enclosing control's offset within the content area. With the enclosing control at
    // (20,30) and the control listed at (25,40), applyControl places it at (5,10) inside that
    // control.
    return enclosing->mapTo(content, QPoint(0, 0));
}

} // namespace

void setTypeSize(QFont &font, int size)
{
    if (size > 0)
        font.setPixelSize(std::min(size, maximumTypeSize));
}

void setContentSize(QWidget *window, QSize size)
{
    // A content size of 400x300 under a 22-pixel menu bar gives a 400x322 window.
    window->resize(size.width(), size.height() + menuBarHeight(window));
}

bool applyWindow(QWidget *window, const QByteArray &list)
{
    const auto props = decode(list, DesignClass::Window);
    if (!props)
        return false;
    const Properties &p = *props;
    const int extra = menuBarHeight(window);
    window->setWindowTitle(p.text(window::title));
    window->setMinimumSize(p.integer(window::minWidth), p.integer(window::minHeight) + extra);
    window->setMaximumSize(
        p.integer(window::maxWidth, QWIDGETSIZE_MAX), p.integer(window::maxHeight, QWIDGETSIZE_MAX - extra) + extra);
    // Set after the limits, because resize clamps to the minimum and maximum sizes set just
    // before.
    setContentSize(window, QSize(p.integer(window::width), p.integer(window::height)));
    if (p.integer(window::frameKind) == window::sheetFrame) {
        // The window type as a whole: or-ing Sheet into Dialog would make a Drawer.
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | sheetWindowType);
        window->setWindowModality(Qt::WindowModal);
    }
    if (p.flag(window::backgroundInUse)) {
        QWidget *content = contentArea(window);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, toQColor(p.colour(window::background)));
        content->setPalette(palette);
        // Without auto-fill, the content area does not paint its Window colour.
        content->setAutoFillBackground(true);
    }
    // The design's size where the screen has room, and never more than it.
    if (p.flag(window::visible))
        fitOnScreen(window);
    // A window listed as hidden is hidden here, even one that was shown before.
    window->setVisible(p.flag(window::visible));
    return true;
}

bool applyMenuItem(QAction *item, const QByteArray &list)
{
    const auto props = decode(list, DesignClass::MenuItem);
    if (!props)
        return false;
    item->setObjectName(props->text(menuItem::name));
    item->setText(props->text(menuItem::text));
    const QString key = props->text(menuItem::shortcut);
    if (!key.isEmpty()) {
        // The command key is Ctrl here; Qt maps Ctrl to the Command key on macOS.
        const QString prefix = props->flag(menuItem::commandKey) ? QStringLiteral("Ctrl+") : QString();
        // A key "s" with the command flag gives Ctrl+S; without the flag, the single key S.
        item->setShortcut(QKeySequence(prefix + key.toUpper()));
    }
    return true;
}

bool applyTimer(ModeTimer *timer, const QByteArray &list)
{
    const auto props = decode(list, DesignClass::Timer);
    if (!props)
        return false;
    // The period goes first: setMode counts a single shot from the moment the mode is set, so the
    // period has to be in place by then.
    timer->setPeriod(props->integer(timer::period));
    timer->setMode(props->integer(timer::mode));
    return true;
}

bool applyControl(QWidget *control, DesignClass designClass, const QByteArray &list)
{
    const auto props = decode(list, designClass);
    if (!props)
        return false;
    const Properties &p = *props;
    // A list of the wrong class for the control changes nothing: applyTo rejects it before any
    // entry is applied.
    if (!applyClassEntries(control, designClass, p))
        return false;
    control->setObjectName(p.text(control::name));
    // Placement comes before the geometry, because the position is relative to the new parent.
    const QPoint origin = placeInEnclosingControl(control, p.text(control::parentName));
    control->setGeometry(p.integer(control::left) - origin.x(), p.integer(control::top) - origin.y(),
        p.integer(control::width), p.integer(control::height));
    control->setEnabled(p.flag(control::enabled));
    setAutoDeactivate(control, p.flag(control::autoDeactivate));
    // Last, because setParent in the placement step hides the control; this call shows or hides it
    // as the list says.
    control->setVisible(p.flag(control::visible));
    return true;
}

} // namespace platform::design
