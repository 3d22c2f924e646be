// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/gui/dialogs.h"

#include "platform/base/logging.h"
#include "platform/base/messagebox.h"
#include "platform/gui/screenfit.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {

// How long a handler waits for a box to be answered before it goes on: an
// unattended display must not stop publishing its track because of a box.
constexpr std::chrono::milliseconds boxAnswerDeadline = 60s;

Task<> awaitClosing(QDialog *dialog, std::chrono::milliseconds deadline)
{
    Promise<bool> closed(deadline);
    const auto resolve = [closed] { closed.resolve(true); };
    QObject::connect(dialog, &QDialog::finished, qApp, resolve, Qt::SingleShotConnection);
    QObject::connect(dialog, &QObject::destroyed, qApp, resolve, Qt::SingleShotConnection);
    co_await closed;
}

class WindowMessageBoxes : public MessageBoxes
{
public:
    Task<> show(const QString &text) override
    {
        QMessageBox *box = openBox(text);
        co_await awaitClosing(box, boxAnswerDeadline);
    }

    void showNotice(const QString &kind, const QString &text) override
    {
        if (m_notices.value(kind))
            return;
        m_notices.insert(kind, openBox(text));
    }

    void closeNotice(const QString &kind) override
    {
        if (const QPointer<QMessageBox> box = m_notices.take(kind))
            box->close();
    }

private:
    static QMessageBox *openBox(const QString &text)
    {
        // The boxes tell of the listening board (a failed connect and its
        // reason among them); the log keeps them after the box has gone.
        qCDebug(lcBoard).noquote() << "message box:" << text.trimmed();
        QWidget *over = QApplication::activeWindow();
        auto *box
            = new QMessageBox(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, over);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
        return box;
    }

    QHash<QString, QPointer<QMessageBox>> m_notices;
};

} // namespace

Task<> showModalWithin(QDialog *dialog, QWidget *parent)
{
    dialog->setParent(parent, dialog->windowFlags());
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Over its parent, on the parent's screen, and all of it on that screen.
    fitOnScreen(dialog, parent);
    dialog->open();
    // A window the user closes has no deadline of its own; quitting or
    // deleting the window ends the wait.
    co_await awaitClosing(dialog, -1ms);
}

std::unique_ptr<MessageBoxes> windowMessageBoxes()
{
    return std::make_unique<WindowMessageBoxes>();
}

} // namespace platform
