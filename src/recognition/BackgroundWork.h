#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace recognition {

// Runs `work` on the global thread pool. The awaiting coroutine resumes on its own thread with
// the value, or with the exception that `work` threw, rethrown as it was.
template<typename Work>
QCoro::Task<std::invoke_result_t<Work&>> runInBackground(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    QFuture<Result> future = QtConcurrent::run([work = std::move(work)](QPromise<Result>& promise) mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    if constexpr (std::is_void_v<Result>)
        co_await future;
    else
        co_return co_await future;
}

// A progress callback for the recogniser's thread: each fraction reaches `progress` on the main
// thread, in order, and one that does not rise above the last delivered is dropped. `progress`
// guards its own lifetime (a QPointer, a token).
inline std::function<void(double)> progressOnMainThread(std::function<void(double)> progress)
{
    if (!progress)
        return {};
    struct Relay {
        std::function<void(double)> progress;
        double delivered = 0; // main thread only
    };
    const auto relay = std::make_shared<Relay>(Relay{std::move(progress)});
    return [relay](double fraction) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [relay, fraction] {
                if (fraction <= relay->delivered)
                    return;
                relay->delivered = fraction;
                relay->progress(fraction);
            },
            Qt::QueuedConnection);
    };
}

} // namespace recognition
