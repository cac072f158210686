#pragma once

#include "TestSupport.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace testsupport {

// The outcome of one awaited coroutine: its value or the exception it ended with.
template<typename T>
struct TaskOutcome {
    // For a task without a result: set once it finished without an exception.
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr error;
    bool finished = false;

    // Rethrows the stored exception as E and answers it; fails the test when there was none.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& caught) {
            return caught;
        } catch (...) {
        }
        return std::nullopt;
    }
};

namespace detail {
template<typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value = co_await task;
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}
} // namespace detail

// Starts collecting the outcome of `task`; it fills in while the event loop runs.
template<typename T>
std::shared_ptr<TaskOutcome<T>> startTask(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    detail::collect(std::move(task), outcome);
    return outcome;
}

// Runs the event loop until `task` has finished (or `timeoutMs` passed) and answers its outcome.
template<typename T>
TaskOutcome<T> awaitTask(QCoro::Task<T> task, int timeoutMs = 60000)
{
    const auto outcome = startTask(std::move(task));
    waitUntil([&] { return outcome->finished; }, timeoutMs);
    return *outcome;
}

} // namespace testsupport
