// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/messagebox.h"

#include "platform/base/logging.h"

namespace platform {

namespace {

// Every box the program shows concerns the listening board: a failed connect,
// a nick the listening mode needs, a newer version found on the board.
class WarningBoxes : public MessageBoxes
{
public:
    Task<> show(const QString &text) override
    {
        qCWarning(lcBoard).noquote() << text;
        co_return;
    }
    // A notice comes again while its cause lasts; whoever shows it logs the
    // cause once.
    void showNotice(const QString &, const QString &text) override { qCDebug(lcBoard).noquote() << text.trimmed(); }
    void closeNotice(const QString &) override { }
};

MessageBoxes *current()
{
    static WarningBoxes logged;
    if (MessageBoxes *boxes = messageBoxes.provider())
        return boxes;
    return &logged;
}

} // namespace

Task<> MsgBox(const QString &text)
{
    co_await current()->show(text);
}

void showNotice(const QString &kind, const QString &text)
{
    current()->showNotice(kind, text);
}

void closeNotice(const QString &kind)
{
    current()->closeNotice(kind);
}

} // namespace platform
