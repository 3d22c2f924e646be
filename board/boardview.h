// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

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

BoardView *boardView();
void installBoardView(BoardView *view);
void removeBoardView(BoardView *view);

} // namespace mdlWebInterface
