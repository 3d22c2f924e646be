/*
 * Handles every pending event once, without blocking for new ones.
 */
#include "platform/eventloop.h"

#include <QCoreApplication>

namespace platform {

void yieldToEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace platform
