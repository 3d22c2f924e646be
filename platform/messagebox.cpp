/*
 * MsgBox awaits show on one replaceable object, built on first use to print the text to standard
 * error; replaceMessageBoxes swaps another in.
 */
#include "platform/messagebox.h"

#include <cstdio>

namespace platform {

namespace {

class StandardErrorBoxes : public MessageBoxes
{
public:
    Task<> show(const QString &text) override
    {
        std::fprintf(stderr, "klangfeld: %s\n", qUtf8Printable(text));
        co_return;
    }
};

std::unique_ptr<MessageBoxes> &current()
{
    static std::unique_ptr<MessageBoxes> boxes = std::make_unique<StandardErrorBoxes>();
    return boxes;
}

} // namespace

Task<> MsgBox(const QString &text)
{
    co_await current()->show(text);
}

std::unique_ptr<MessageBoxes> replaceMessageBoxes(std::unique_ptr<MessageBoxes> boxes)
{
    // The caller gets the old object back and can put it in place again.
    std::swap(current(), boxes);
    return boxes;
}

} // namespace platform
