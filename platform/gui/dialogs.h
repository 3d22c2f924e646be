// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/async.h"

#include <memory>

class QDialog;
class QWidget;

namespace platform {

class MessageBoxes;

// Shows the dialog modally within the parent window (or the application when
// there is none), centred over the parent and inside the parent's screen, and
// awaits its closing, without a nested event loop: the
// rest of the program goes on meanwhile. Ends early when the dialog is
// deleted or the program quits.
Task<> showModalWithin(QDialog *dialog, QWidget *parent);

// Message boxes in windows: modal within the active window, the text shown as
// written. A box still open after a while no longer holds the handler that
// showed it; it stays until the user closes it.
std::unique_ptr<MessageBoxes> windowMessageBoxes();

} // namespace platform
