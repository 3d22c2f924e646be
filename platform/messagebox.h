#pragma once

#include <QString>

#include <memory>

namespace platform {

// The program's modal message boxes with one text and an OK button.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Returns when the user has closed the box.
    virtual void show(const QString &text) = 0;
};

// Shows a modal message box; the event loop runs while it is open.
void MsgBox(const QString &text);
// Puts other message boxes in place (tests record the texts); returns the old ones.
std::unique_ptr<MessageBoxes> replaceMessageBoxes(std::unique_ptr<MessageBoxes> boxes);

} // namespace platform
