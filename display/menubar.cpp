// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "display/menubar.h"

#include "platform/gui/design.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

using platform::design::PropertyList;
namespace item = platform::design::menuItem;

// Every item is named and marked as not part of a control array. A shortcut, when given, is added
// with the command-key flag, as with "Q" for Quit; the File menu gets none.
QByteArray menuItemList(const QString &name, const QString &text, const QString &shortcut = QString())
{
    PropertyList list;
    list.text(item::name, name).integer(item::arrayIndex, platform::design::control::notInArray).text(item::text, text);
    if (!shortcut.isEmpty())
        list.text(item::shortcut, shortcut).flag(item::commandKey);
    return list.bytes();
}

QAction *appendItem(QMenu *menu, const QByteArray &list, QAction::MenuRole role)
{
    auto *action = new QAction(menu);
    platform::design::applyMenuItem(action, list);
    action->setMenuRole(role);
    menu->addAction(action);
    return action;
}

// The File menu and its two items are children of the bar, so deleting the bar takes all of them
// with it.
QMenuBar *buildMenuBar()
{
    auto *bar = new QMenuBar;
    bar->setObjectName(QStringLiteral("MenuBar1"));
    auto *fileMenu = new QMenu(bar);
    platform::design::applyMenuItem(
        fileMenu->menuAction(), menuItemList(QStringLiteral("FileMenu"), QStringLiteral("&File")));
    fileMenu->setObjectName(QStringLiteral("FileMenu"));
    // The menu's title is copied from the text its action received from the list.
    fileMenu->setTitle(fileMenu->menuAction()->text());
    bar->addMenu(fileMenu);

    appendItem(fileMenu,
        menuItemList(QStringLiteral("mnuEinstellungen"), QStringLiteral("Einstellungen"), QStringLiteral(",")),
        QAction::PreferencesRole);
    QAction *quit = appendItem(fileMenu,
        menuItemList(QStringLiteral("FileQuit"), QStringLiteral("Quit"), QStringLiteral("Q")), QAction::QuitRole);
    // Queued, so the quit runs only after the triggered handling has returned to the event loop.
    QObject::connect(
        quit, &QAction::triggered, QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    return bar;
}

} // namespace

QMenuBar *MenuBar1()
{
    // The main window that shows the bar owns it; a new window gets a new bar.
    static QPointer<QMenuBar> bar;
    if (!bar)
        bar = buildMenuBar();
    return bar;
}
