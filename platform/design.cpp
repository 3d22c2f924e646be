/*
 * Turns decoded design property lists into settings on Qt windows, menu actions, timers and
 * controls. Each apply function first decodes the list for its class and returns false, changing
 * nothing, when decoding fails. Sizes in the lists are content sizes: menuBarHeight adds an
 * in-window menu bar's height to window sizes and limits. Control positions are measured in the
 * coordinates of the widget that contentArea returns.
 */
#include "platform/design.h"

#include "platform/controls.h"

#include <QAction>
#include <QFontDatabase>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace platform::design {

QFont systemFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

// Any name but "System" replaces only the family, so the size and other attributes stay those of
// the system font.
QFont fontNamed(const QString &name)
{
    QFont font = systemFont();
    if (name != QLatin1String("System"))
        font.setFamilies({name});
    return font;
}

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

// A hidden bar, or one drawn natively by the platform outside the window, takes no room in it and
// so adds nothing.
int menuBarHeight(QWidget *window)
{
    auto *mainWindow = qobject_cast<QMainWindow *>(window);
    if (!mainWindow || !mainWindow->menuWidget() || mainWindow->menuWidget()->isHidden())
        return 0;
    if (auto *bar = qobject_cast<QMenuBar *>(mainWindow->menuWidget()); bar && bar->isNativeMenuBar())
        return 0;
    return mainWindow->menuWidget()->sizeHint().height();
}

QColor toQColor(Color color)
{
    // The alpha byte is forced to 0xFF so the 24-bit colour is opaque: 0xFF0000 becomes
    // 0xFFFF0000, full red.
    return QColor::fromRgb(QRgb(0xFF000000u | color));
}

void applyStaticText(QLabel *label, const Properties &p)
{
    using namespace staticText;
    label->setText(p.text(text));
    const bool multi = p.flag(multiLine);
    // Only the centred value centres; any other alignment value falls back to left.
    const Qt::Alignment horizontal = p.integer(alignment) == centred ? Qt::AlignHCenter : Qt::AlignLeft;
    // A multi-line label wraps and starts at the top, while a single line is centred vertically.
    label->setAlignment(horizontal | (multi ? Qt::AlignTop : Qt::AlignVCenter));
    label->setWordWrap(multi);
    QFont font = fontNamed(p.has(fontName) ? p.text(fontName) : QStringLiteral("System"));
    // A size of zero or less keeps the system font's size.
    if (p.integer(fontSize) > 0)
        font.setPointSize(p.integer(fontSize));
    font.setBold(p.flag(bold));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(p.colour(textColour)));
    label->setPalette(palette);
}

// Moves a control into the control its list names as enclosing, keeping its
// window position; returns the window position of that enclosing control.
QPoint placeInEnclosingControl(QWidget *control, const QString &parentName)
{
    QWidget *window = control->window();
    QWidget *content = contentArea(window);
    // Without an enclosing name, or when no child of the content area bears it, the control keeps
    // its parent and the origin is (0, 0), so its listed position is used unchanged.
    if (parentName.isEmpty())
        return {};
    auto *enclosing = content->findChild<QWidget *>(parentName);
    if (!enclosing)
        return {};
    control->setParent(enclosing);
    // Gives the enclosing control's top-left in content coordinates. A child listed at (130, 70)
    // inside an enclosing control at (100, 50) lands at (30, 20) within it.
    return enclosing->mapTo(content, QPoint(0, 0));
}

} // namespace

void setContentSize(QWidget *window, QSize size)
{
    // A 300×200 content size with a 24-pixel menu bar resizes the window to 300×224.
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
    // An unset maximum height defaults to QWIDGETSIZE_MAX minus the bar, so adding the bar back
    // gives exactly QWIDGETSIZE_MAX and never a value above Qt's limit.
    window->setMaximumSize(p.integer(window::maxWidth, QWIDGETSIZE_MAX),
                           p.integer(window::maxHeight, QWIDGETSIZE_MAX - extra) + extra);
    setContentSize(window, QSize(p.integer(window::width), p.integer(window::height)));
    // A sheet frame blocks only its parent window, not the whole application.
    if (p.integer(window::frameKind) == window::sheetFrame) {
        window->setWindowFlag(Qt::Sheet);
        window->setWindowModality(Qt::WindowModal);
    }
    if (p.flag(window::backgroundInUse)) {
        QWidget *content = contentArea(window);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, toQColor(p.colour(window::background)));
        content->setPalette(palette);
        content->setAutoFillBackground(true);
    }
    // Shown or hidden last, once the title, limits and size are in place.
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
        // The key is upper-cased, so "f" with the command flag becomes Ctrl+F; without the flag
        // the sequence is the bare key.
        item->setShortcut(QKeySequence(prefix + key.toUpper()));
    }
    return true;
}

bool applyTimer(ModeTimer *timer, const QByteArray &list)
{
    const auto props = decode(list, DesignClass::Timer);
    if (!props)
        return false;
    // Period before mode: setPeriod restarts only a running timer, and setMode then starts it with
    // the list's period.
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
    control->setObjectName(p.text(control::name));
    // Reparenting must precede setGeometry, because the geometry is relative to the new parent.
    // Changing the parent also hides the widget, and the setVisible call at the end undoes that.
    const QPoint origin = placeInEnclosingControl(control, p.text(control::parentName));
    control->setGeometry(p.integer(control::left) - origin.x(), p.integer(control::top) - origin.y(),
                         p.integer(control::width), p.integer(control::height));
    control->setEnabled(p.flag(control::enabled));
    if (designClass == DesignClass::StaticText)
        applyStaticText(qobject_cast<QLabel *>(control), p);
    // Called for every control, so a list with the flag off also resets the inactive palette to
    // the active colours.
    setAutoDeactivate(control, p.flag(control::autoDeactivate));
    control->setVisible(p.flag(control::visible));
    return true;
}

} // namespace platform::design
