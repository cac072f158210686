/*
 * Holds what the AT-SPI readers share: a pool with one thread that makes every libatspi call,
 * per-thread connection state set up by prepare, and small wrappers that turn libatspi errors into
 * empty or zero answers. visitActiveWindows walks from the desktop through the applications to
 * their windows, skipping this process, for the readers' searches.
 */
#include "platform/linux/AtspiSupport.h"

#include "platform/PlatformLog.h"

#include <algorithm>

#include <unistd.h>

namespace AtspiSupport {

namespace {

struct ThreadState {
    bool initialised = false;
    bool available = false;
    GMainContext* context = nullptr;
};
// thread_local ties this state to the pool's one thread; calling prepare from another thread would
// start a separate, second state.
thread_local ThreadState threadState;

} // namespace

QThreadPool& thread()
{
    static QThreadPool pool;
    // The static lambda configures the pool once, on first call: one worker that never expires, so
    // the thread that owns the connection stays.
    static const bool configured = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

bool prepare(std::chrono::milliseconds callTimeout)
{
    ThreadState& state = threadState;
    if (!state.initialised) {
        state.initialised = true;
        const int result = atspi_init();
        // atspi_init answers 0 when it connects now and 1 when already initialised; both count as
        // available.
        state.available = result == 0 || result == 1;
        if (state.available) {
            // Messages that are not answers are dispatched here, on this thread, not by the main
            // thread's loop.
            state.context = g_main_context_new();
            atspi_set_main_context(state.context);
        } else {
            qCWarning(lcPlatform) << "The accessibility bus could not be reached.";
        }
    }
    // The readers of one process may wait differently; each sets its own before its calls.
    if (state.available) {
        const int timeoutMs = int(callTimeout.count());
        atspi_set_timeout(timeoutMs, timeoutMs);
    }
    if (state.context) {
        // Iterates without blocking until nothing is pending, draining what arrived since the last
        // call.
        while (g_main_context_iteration(state.context, FALSE)) {
        }
    }
    return state.available;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType type)
{
    const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    return states && atspi_state_set_contains(states.get(), type);
}

Ref<AtspiAccessible> child(AtspiAccessible* parent, int index)
{
    GError* error = nullptr;
    Ref<AtspiAccessible> result(atspi_accessible_get_child_at_index(parent, index, &error));
    g_clear_error(&error);
    return result;
}

int childCount(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(accessible, &error);
    g_clear_error(&error);
    // Negative counts become 0, so callers' loops over children run no times.
    return std::max(count, 0);
}

guint processId(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const guint process = atspi_accessible_get_process_id(accessible, &error);
    const bool failed = error != nullptr;
    g_clear_error(&error);
    return failed ? 0 : process;
}

void visitActiveWindows(qint64 processId, const std::function<bool(AtspiAccessible* window)>& visit)
{
    const Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return;
    const guint ownProcess = guint(getpid());
    const int applications = childCount(desktop.get());
    for (int a = 0; a < applications; ++a) {
        const Ref<AtspiAccessible> application = child(desktop.get(), a);
        if (!application)
            continue;
        const guint process = AtspiSupport::processId(application.get());
        // With processId 0, every other application qualifies; an application whose id cannot be
        // read gets 0 and passes only in that unfiltered case.
        if (process == ownProcess || (processId > 0 && qint64(process) != processId))
            continue;
        const int windows = childCount(application.get());
        for (int w = 0; w < windows; ++w) {
            const Ref<AtspiAccessible> window = child(application.get(), w);
            // Windows without the active state are skipped; a true answer from visit ends the
            // whole walk, across all applications.
            if (window && hasState(window.get(), ATSPI_STATE_ACTIVE) && visit(window.get()))
                return;
        }
    }
}

} // namespace AtspiSupport
