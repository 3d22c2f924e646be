// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform {

namespace {

const QString scrollAreaName = QStringLiteral("contentScrollArea");

QScreen *targetScreen(const QWidget *window, const QWidget *over)
{
    QScreen *screen = over ? over->screen() : window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// The window manager's frame, once a window has one; before its first
// showing, that of the window it opens over is the best guess.
QMargins frameMargins(const QWidget *window, const QWidget *over)
{
    for (const QWidget *known : { window, over })
        if (known && known->windowHandle() && known->isVisible())
            return known->windowHandle()->frameMargins();
    return {};
}

} // namespace

QRect placedWithin(QSize frame, QPoint centre, QRect available)
{
    const QSize size = frame.boundedTo(available.size());
    QRect placed(centre - QPoint(size.width() / 2, size.height() / 2), size);
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - placed.height()));
    return placed;
}

bool fitsOnScreen(const QWidget *window, const QWidget *over)
{
    const QScreen *screen = targetScreen(window, over);
    if (!screen)
        return true;
    const QSize frame = window->size().grownBy(frameMargins(window, over));
    const QSize available = screen->availableGeometry().size();
    return frame.width() <= available.width() && frame.height() <= available.height();
}

void fitOnScreen(QWidget *window, const QWidget *over)
{
    QScreen *screen = targetScreen(window, over);
    if (!screen)
        return;
    // Said first, so that a size given for this screen is not converted by
    // another screen's scale.
    window->setScreen(screen);
    const QRect available = screen->availableGeometry();
    const QMargins margins = frameMargins(window, over);
    const QRect frame(window->pos(), window->size().grownBy(margins));
    const QPoint centre = over ? over->frameGeometry().center() : frame.center();
    const QRect placed = placedWithin(frame.size(), centre, available);
    if (placed.size() != frame.size())
        window->resize(placed.size().shrunkBy(margins).expandedTo(window->minimumSize()));
    // A window left where it is keeps the window manager's own placement.
    // QWidget::move places the frame's corner.
    if (placed.topLeft() != frame.topLeft())
        window->move(placed.topLeft());
}

void scrollContent(QWidget *window)
{
    if (window->findChild<QScrollArea *>(scrollAreaName, Qt::FindDirectChildrenOnly))
        return;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("contentPage"));
    page->setFixedSize(window->size());
    const QList<QWidget *> controls = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (control->isWindow())
            continue;
        const QRect geometry = control->geometry();
        const bool shown = !control->isHidden();
        control->setParent(page);
        control->setGeometry(geometry);
        control->setVisible(shown);
    }
    auto *area = new QScrollArea(window);
    area->setObjectName(scrollAreaName);
    area->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: Tab goes from control to control (and scrolls to
    // each), and a click on the background leaves the focus where it is, as
    // it does in the window unscrolled.
    area->setFocusPolicy(Qt::NoFocus);
    // The window's own background shows through.
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(page);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
}

} // namespace platform
