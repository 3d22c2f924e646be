// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/base/async.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

bool quitFlag = false;
std::vector<detail::Suspension *> suspended;

// The timers of the waits, all on one object that lives as long as the
// application: a resumed coroutine never deletes the object whose event
// resumed it.
class WaitTimers final : public QObject
{
public:
    using QObject::QObject;

    int start(detail::Suspension *wait, std::chrono::milliseconds delay)
    {
        const int timer = startTimer(delay, Qt::PreciseTimer);
        if (timer)
            m_waits.emplace(timer, wait);
        return timer;
    }

    void stop(int timer)
    {
        killTimer(timer);
        m_waits.erase(timer);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        const auto found = m_waits.find(event->timerId());
        if (found == m_waits.end())
            return;
        detail::Suspension *wait = found->second;
        stop(event->timerId());
        wait->timerFired();
    }

private:
    std::unordered_map<int, detail::Suspension *> m_waits;
};

QPointer<WaitTimers> waitTimers;

} // namespace

bool quitting()
{
    return quitFlag;
}

void endAllWaits()
{
    quitFlag = true;
    // Each resumed coroutine may start new waits; those end at once.
    while (!suspended.empty()) {
        detail::Suspension *wait = suspended.front();
        wait->abandon();
        wait->resumeWaiter();
    }
}

Task<bool> yieldToEventLoop()
{
    // A variable of the frame: GCC 12 copies what a co_await expression
    // awaits, and a registered wait must stay where it is.
    detail::NextPass nextPass;
    const bool passed = co_await nextPass;
    co_return passed;
}

namespace detail {

Suspension::~Suspension()
{
    stopTimer();
    if (m_registered)
        suspended.erase(std::find(suspended.begin(), suspended.end(), this));
}

void Suspension::suspend(std::coroutine_handle<> waiter)
{
    m_waiter = waiter;
    m_registered = true;
    suspended.push_back(this);
}

void Suspension::resumeWaiter()
{
    if (!m_waiter || m_resumed)
        return;
    m_resumed = true;
    stopTimer();
    if (m_registered) {
        suspended.erase(std::find(suspended.begin(), suspended.end(), this));
        m_registered = false;
    }
    // The coroutine may end the wait itself: nothing of it is touched after.
    m_waiter.resume();
}

void Suspension::timerFired()
{
    m_timer = 0;
    timeUp();
}

void Suspension::settle()
{
    m_settled = true;
    stopTimer();
    if (m_waiter && !m_resumed)
        startTimer(0ms);
}

void Suspension::startTimer(std::chrono::milliseconds delay)
{
    stopTimer();
    if (!QCoreApplication::instance())
        return;
    if (!waitTimers)
        waitTimers = new WaitTimers(QCoreApplication::instance());
    m_timer = waitTimers->start(this, delay);
}

void Suspension::stopTimer()
{
    if (m_timer && waitTimers)
        waitTimers->stop(m_timer);
    m_timer = 0;
}

bool NextPass::endsAtOnce()
{
    // Without an application no pass would ever come.
    return quitting() || !QCoreApplication::instance();
}

void NextPass::wait(std::coroutine_handle<> waiter)
{
    suspend(waiter);
    startTimer(0ms);
}

void NextPass::timeUp()
{
    m_passed = true;
    resumeWaiter();
}

void postToMainThread(std::function<void()> job)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(job), Qt::QueuedConnection);
}

} // namespace detail

} // namespace platform
