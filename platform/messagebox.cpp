#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

class ModalMessageBoxes : public MessageBoxes
{
public:
    void show(const QString &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
            QApplication::activeWindow());
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
};

std::unique_ptr<MessageBoxes> &current()
{
    static std::unique_ptr<MessageBoxes> boxes = std::make_unique<ModalMessageBoxes>();
    return boxes;
}

} // namespace

void MsgBox(const QString &text)
{
    current()->show(text);
}

std::unique_ptr<MessageBoxes> replaceMessageBoxes(std::unique_ptr<MessageBoxes> boxes)
{
    std::swap(current(), boxes);
    return boxes;
}

} // namespace platform
