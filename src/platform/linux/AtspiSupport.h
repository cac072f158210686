#pragma once

// libatspi first: its GLib headers use names that Qt defines as macros.
#include <atspi/atspi.h>

#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>

// What the readers of the AT-SPI accessibility bus share. libatspi keeps one connection per
// process and dispatches on the main context it was given, so every call to it runs on one
// thread of the process, never on the main thread, and waits a limited time for an answer.
namespace AtspiSupport {

// How long a call waits for an application's answer in the application: an application that hangs
// must not hold up the reader for longer.
inline constexpr std::chrono::milliseconds defaultCallTimeout{1000};

// The one thread that talks to libatspi. It is never retired, since the connection belongs to it.
QThreadPool& thread();

// Connects on first use; later, takes the messages that arrived in between off the connection.
// The calls made after it wait at most `callTimeout` for an answer. False when the accessibility
// bus cannot be reached. Only on thread().
bool prepare(std::chrono::milliseconds callTimeout = defaultCallTimeout);

template<typename T>
struct Unref {
    void operator()(T* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T>
using Ref = std::unique_ptr<T, Unref<T>>;

bool hasState(AtspiAccessible* accessible, AtspiStateType type);
Ref<AtspiAccessible> child(AtspiAccessible* parent, int index);
int childCount(AtspiAccessible* accessible);
// Nothing when the call fails.
guint processId(AtspiAccessible* accessible);

// Calls `visit` with each active window of the applications on the bus other than this process
// (only those of process `processId` when it is not 0) until it answers true.
void visitActiveWindows(qint64 processId, const std::function<bool(AtspiAccessible* window)>& visit);

} // namespace AtspiSupport
