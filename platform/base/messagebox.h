// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"
#include "platform/base/seam.h"

#include <QString>

namespace platform {

// The program's message boxes: one text, shown as written, and an OK button.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Shows the box; the task ends when the user has closed it.
    virtual Task<> show(const QString &text) = 0;
    // Shows a box of the given kind that holds nobody up and stays until the
    // user closes it or closeNotice() does; while one of that kind is open,
    // another shows nothing.
    virtual void showNotice(const QString &kind, const QString &text) = 0;
    virtual void closeNotice(const QString &kind) = 0;
};

// The windows' boxes while the program runs; tests install recording ones.
inline Seam<MessageBoxes> messageBoxes;

// Shows a message box and awaits its closing. Without boxes installed (no
// window system) the text is logged as a warning of the board.
Task<> MsgBox(const QString &text);
// A box that says how things stand until they change (see MessageBoxes).
void showNotice(const QString &kind, const QString &text);
void closeNotice(const QString &kind);

} // namespace platform
