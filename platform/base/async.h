// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// Waiting without freezing the window and without a nested event loop: a
// handler that must wait (for a script, the database thread, a window being
// closed, one pass of the event loop) is a coroutine that suspends at the
// wait and resumes from the event loop when the wait ends. Every wait has a
// deadline, and every wait ends at once, without a value, when the program
// quits: a coroutine then takes its way out and touches nothing more.
namespace platform {

// Coroutines of the program take their arguments by reference and copy what
// they keep before their first suspension: GCC 12 destroys a temporary that a
// co_await expression passes by value to a coroutine twice.
template<typename T = void> using Task = QCoro::Task<T>;

// True once the program has begun to quit.
bool quitting();
// Ends every suspended wait (each resumes without a value) and makes every
// later wait end at once. Run when the application is about to quit, before
// anything is torn down.
void endAllWaits();

using namespace std::chrono_literals;

namespace detail {

// One suspended coroutine, resumed exactly once: by its value, its deadline
// or the program quitting, whichever comes first. Its timer (a deadline, or
// the pass that resumes it) goes with it: nothing of a wait stays queued once
// its coroutine went on.
class Suspension
{
public:
    Suspension() = default;
    Suspension(const Suspension &) = delete;
    Suspension &operator=(const Suspension &) = delete;
    virtual ~Suspension();

    bool settled() const { return m_settled; }
    void suspend(std::coroutine_handle<> waiter);
    // Resumes the waiter now, if it waits and was not resumed yet.
    void resumeWaiter();
    // Ends the wait without a value (deadline, quitting).
    virtual void abandon() = 0;
    // Called once its timer fired; the timer is gone.
    void timerFired();

protected:
    virtual void timeUp() = 0;
    // The waiter is resumed at the next pass of the event loop, never from
    // inside the signal or call that settled the wait: it may delete that
    // sender.
    void settle();
    void startTimer(std::chrono::milliseconds delay);

private:
    void stopTimer();

    std::coroutine_handle<> m_waiter;
    int m_timer = 0;
    bool m_settled = false;
    bool m_resumed = false;
    bool m_registered = false;
};

template<typename T> class State final : public Suspension
{
public:
    void expireAfter(std::chrono::milliseconds deadline) { startTimer(deadline); }
    void resolve(T value)
    {
        if (settled())
            return;
        m_value = std::move(value);
        settle();
    }
    void abandon() override
    {
        if (settled())
            return;
        m_value.reset();
        settle();
    }
    std::optional<T> take() { return quitting() ? std::nullopt : std::move(m_value); }

private:
    void timeUp() override
    {
        if (settled())
            resumeWaiter();
        else
            abandon();
    }

    std::optional<T> m_value;
};

// Runs the job on the main thread's event loop; from any thread.
void postToMainThread(std::function<void()> job);

} // namespace detail

// A value that arrives later on the main thread, awaited by one coroutine.
// co_await gives the value, or nothing when the deadline passed first or the
// program quits. A negative deadline means none: only for a promise that is
// settled at once, or for a window the user closes.
template<typename T> class Promise
{
public:
    explicit Promise(std::chrono::milliseconds deadline)
        : m_state(std::make_shared<detail::State<T>>())
    {
        if (deadline >= 0ms)
            m_state->expireAfter(deadline);
    }

    void resolve(T value) const { m_state->resolve(std::move(value)); }

    // A function that resolves the promise from any thread; it does nothing
    // once the promise is gone.
    std::function<void(T)> resolverForAnyThread() const
    {
        return [weak = std::weak_ptr(m_state)](T value) {
            detail::postToMainThread([weak, value = std::move(value)]() mutable {
                if (const auto state = weak.lock())
                    state->resolve(std::move(value));
            });
        };
    }

    // Resolves the promise with the arguments of the sender's signal the
    // first time it is emitted.
    template<typename Sender, typename Signal, typename Convert>
    void resolveOn(const Sender *sender, Signal signal, Convert convert) const
    {
        QObject::connect(
            sender, signal, sender,
            [weak = std::weak_ptr(m_state), convert](auto &&...arguments) {
                if (const auto state = weak.lock())
                    state->resolve(convert(arguments...));
            },
            Qt::SingleShotConnection);
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::shared_ptr<detail::State<T>> state;
            bool await_ready() const noexcept { return quitting() || state->settled(); }
            void await_suspend(std::coroutine_handle<> waiter) { state->suspend(waiter); }
            std::optional<T> await_resume() { return state->take(); }
        };
        return Awaiter { m_state };
    }

private:
    std::shared_ptr<detail::State<T>> m_state;
};

namespace detail {

// One pass of the event loop, awaited: a 0 ms timer of its own resumes the
// coroutine, so timers, input and posted events all run first.
class NextPass final : public Suspension
{
public:
    NextPass() = default;

    auto operator co_await() noexcept
    {
        struct Awaiter
        {
            NextPass *nextPass;
            bool await_ready() const noexcept { return nextPass->endsAtOnce(); }
            void await_suspend(std::coroutine_handle<> waiter) { nextPass->wait(waiter); }
            // False when the wait ended because the program quits.
            bool await_resume() const noexcept { return nextPass->m_passed; }
        };
        return Awaiter { this };
    }

    void abandon() override { }

private:
    void timeUp() override;
    static bool endsAtOnce();
    void wait(std::coroutine_handle<> waiter);

    bool m_passed = false;
};

} // namespace detail

// One pass of the event loop: other handlers run, then the coroutine goes
// on. False when the program is quitting.
Task<bool> yieldToEventLoop();

} // namespace platform
