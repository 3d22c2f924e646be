// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/async.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Set once by endAllWaits; nothing here clears it.
bool quitFlag = false;
// Waits currently suspended, not owned: each leaves the list when resumed or destroyed.
std::vector<detail::Suspension *> suspended;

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
        // resumeWaiter takes the wait out of the list before resuming it, which moves the loop on.
        detail::Suspension *wait = suspended.front();
        wait->abandon();
        wait->resumeWaiter();
    }
}

Task<bool> yieldToEventLoop()
{
    Promise<bool> nextPass(-1ms);
    nextPass.resolve(true);
    // The promise is settled before it is awaited; an empty result becomes false.
    co_return (co_await nextPass).value_or(false);
}

namespace detail {

Suspension::~Suspension()
{
    // Leaving the list here keeps endAllWaits from reaching a destroyed wait.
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
    // Marked before resuming, so a later timer or endAllWaits finds it done.
    m_resumed = true;
    if (m_registered) {
        suspended.erase(std::find(suspended.begin(), suspended.end(), this));
        m_registered = false;
    }
    m_waiter.resume();
}

void Suspension::settle(const std::shared_ptr<Suspension> &self)
{
    m_settled = true;
    // Resumed on a later pass; once the state is gone, nothing happens.
    runLater(0ms, [weak = std::weak_ptr(self)] {
        if (const auto wait = weak.lock())
            wait->resumeWaiter();
    });
}

void runLater(std::chrono::milliseconds delay, std::function<void()> job)
{
    // Without an application the job is dropped.
    if (QCoreApplication *application = QCoreApplication::instance())
        QTimer::singleShot(delay, application, std::move(job));
}

void postToMainThread(std::function<void()> job)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(job), Qt::QueuedConnection);
}

} // namespace detail

} // namespace platform
