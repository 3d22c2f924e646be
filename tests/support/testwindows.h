// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs an action on a modal window as soon as it shows: queue it before the
// call that opens the window and blocks.
inline void whenShown(
    const std::function<QWidget *()> &find, const std::function<void(QWidget *)> &action, int attemptsLeft = 500)
{
    QTimer::singleShot(10, qApp, [=] {
        QWidget *window = find();
        if (window && window->isVisible())
            action(window);
        else if (attemptsLeft > 0)
            whenShown(find, action, attemptsLeft - 1);
    });
}
