// libatspi first: its GLib headers use names that Qt defines as macros.
#include <atspi/atspi.h>

#include "platform/linux/AtspiFocusedTextReader.h"
#include "platform/PlatformLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QtConcurrent>

#include <unistd.h>

namespace {

constexpr int callTimeoutMs = 1000;
constexpr int maximumNodesVisited = 4000;
constexpr int maximumDepth = 40;

// State of the one thread that talks to libatspi.
struct AtspiThreadState {
    bool initialised = false;
    bool available = false;
    GMainContext* context = nullptr;
};
thread_local AtspiThreadState threadState;

// Connects on first use; later, takes the messages that arrived in between off the connection.
bool prepare()
{
    AtspiThreadState& state = threadState;
    if (!state.initialised) {
        state.initialised = true;
        const int result = atspi_init();
        state.available = result == 0 || result == 1;
        if (state.available) {
            // Messages that are not answers are dispatched here, on this thread, not by the main
            // thread's loop.
            state.context = g_main_context_new();
            atspi_set_main_context(state.context);
            atspi_set_timeout(callTimeoutMs, callTimeoutMs);
        } else {
            qCWarning(lcPlatform) << "The accessibility bus could not be reached.";
        }
    }
    if (state.context) {
        while (g_main_context_iteration(state.context, FALSE)) {
        }
    }
    return state.available;
}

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
    return std::max(count, 0);
}

Ref<AtspiAccessible> findFocused(AtspiAccessible* node, int depth, int& visited)
{
    if (++visited > maximumNodesVisited || depth > maximumDepth)
        return {};
    if (hasState(node, ATSPI_STATE_FOCUSED))
        return Ref<AtspiAccessible>(static_cast<AtspiAccessible*>(g_object_ref(node)));
    const int count = childCount(node);
    for (int i = 0; i < count; ++i) {
        const Ref<AtspiAccessible> next = child(node, i);
        if (!next)
            continue;
        if (Ref<AtspiAccessible> found = findFocused(next.get(), depth + 1, visited))
            return found;
    }
    return {};
}

Ref<AtspiAccessible> focusedAccessible()
{
    const Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop)
        return {};
    const guint ownProcess = guint(getpid());
    const int applications = childCount(desktop.get());
    for (int a = 0; a < applications; ++a) {
        const Ref<AtspiAccessible> application = child(desktop.get(), a);
        if (!application)
            continue;
        GError* error = nullptr;
        const guint process = atspi_accessible_get_process_id(application.get(), &error);
        g_clear_error(&error);
        if (process == ownProcess)
            continue;
        const int windows = childCount(application.get());
        for (int w = 0; w < windows; ++w) {
            const Ref<AtspiAccessible> window = child(application.get(), w);
            if (!window || !hasState(window.get(), ATSPI_STATE_ACTIVE))
                continue;
            int visited = 0;
            if (Ref<AtspiAccessible> found = findFocused(window.get(), 0, visited))
                return found;
        }
    }
    return {};
}

std::optional<QString> textBetween(AtspiText* text, int start, int end)
{
    GError* error = nullptr;
    gchar* characters = atspi_text_get_text(text, start, end, &error);
    const bool failed = error != nullptr || characters == nullptr;
    g_clear_error(&error);
    std::optional<QString> result;
    if (!failed)
        result = QString::fromUtf8(characters);
    g_free(characters);
    return result;
}

// AT-SPI counts characters (code points); the element's range is in UTF-16 units.
qsizetype utf16Offset(const QString& value, int characters)
{
    qsizetype offset = 0;
    for (int i = 0; i < characters && offset < value.size(); ++i)
        offset += (value.at(offset).isHighSurrogate() && offset + 1 < value.size()) ? 2 : 1;
    return offset;
}

std::optional<FocusedTextElement> readFocusedElement()
{
    if (!prepare())
        return std::nullopt;
    const Ref<AtspiAccessible> focused = focusedAccessible();
    if (!focused)
        return std::nullopt;
    FocusedTextElement element;
    const Ref<AtspiText> text(atspi_accessible_get_text_iface(focused.get()));
    if (!text)
        return element;

    GError* error = nullptr;
    const int characters = atspi_text_get_character_count(text.get(), &error);
    const bool countFailed = error != nullptr;
    g_clear_error(&error);
    if (!countFailed)
        element.value = textBetween(text.get(), 0, characters);

    const int selections = atspi_text_get_n_selections(text.get(), &error);
    g_clear_error(&error);
    int start = -1;
    int end = -1;
    if (selections > 0) {
        AtspiRange* range = atspi_text_get_selection(text.get(), 0, &error);
        g_clear_error(&error);
        if (range) {
            start = std::min(range->start_offset, range->end_offset);
            end = std::max(range->start_offset, range->end_offset);
            g_free(range);
        }
    }
    if (start >= 0 && end > start) {
        element.selectedText = textBetween(text.get(), start, end);
    } else {
        start = end = atspi_text_get_caret_offset(text.get(), &error);
        g_clear_error(&error);
    }
    if (element.value && start >= 0) {
        const qsizetype location = utf16Offset(*element.value, start);
        element.selectedRange = FocusedTextElement::Range{location, utf16Offset(*element.value, end) - location};
    }
    return element;
}

bool accessibilityStatus(const QString& property)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({QStringLiteral("org.a11y.Status"), property});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage
        && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// Applications publish their text when the desktop has accessibility switched on, or while a
// screen reader runs.
bool accessibilityEnabled()
{
    return accessibilityStatus(QStringLiteral("IsEnabled")) || accessibilityStatus(QStringLiteral("ScreenReaderEnabled"));
}

} // namespace

AtspiFocusedTextReader::AtspiFocusedTextReader()
{
    m_thread.setMaxThreadCount(1);
    // Keeps its one thread: libatspi's connection belongs to it.
    m_thread.setExpiryTimeout(-1);
}

AtspiFocusedTextReader::~AtspiFocusedTextReader()
{
    m_thread.waitForDone();
}

QFuture<bool> AtspiFocusedTextReader::isTrusted()
{
    return QtConcurrent::run(&m_thread, [] { return accessibilityEnabled() && prepare(); });
}

QFuture<std::optional<FocusedTextElement>> AtspiFocusedTextReader::focusedElement()
{
    return QtConcurrent::run(&m_thread, [] { return readFocusedElement(); });
}
