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
