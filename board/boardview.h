// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/base/seam.h"

#include <QStringList>

namespace mdlWebInterface {

// The eight listening-board labels on the main window's globe, in the order
// they are always handled. The window installs itself while it exists.
class BoardView
{
public:
    virtual ~BoardView() = default;
    // Eight texts; missing ones are empty.
    virtual void showBoard(const QStringList &texts) = 0;
};

// The main window while it exists; a cycle that finds none shows nothing.
inline platform::Seam<BoardView> boardView;

} // namespace mdlWebInterface
