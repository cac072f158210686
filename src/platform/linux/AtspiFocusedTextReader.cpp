/*
 * Reads the focused text element of the application in front: its whole text, its selected text,
 * and the selection or caret as a UTF-16 range. focusedElement and isTrusted queue work on the
 * shared accessibility thread with this reader's call timeout. readFocusedElement calls prepare,
 * takes the first focused node found depth first in an active window of any other process, then
 * queries its text interface. isTrusted asks the bus's status properties over D-Bus before
 * connecting.
 */
#include "platform/linux/AtspiSupport.h"

#include "platform/linux/AtspiFocusedTextReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QtConcurrent>

using namespace AtspiSupport;

namespace {

constexpr int maximumNodesVisited = 4000;
constexpr int maximumDepth = 40;

Ref<AtspiAccessible> findFocused(AtspiAccessible* node, int depth, int& visited)
{
    // visited is passed by reference through the whole recursion, so the 4000-node limit holds for
    // a window as a whole, not for each branch.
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
    Ref<AtspiAccessible> focused;
    visitActiveWindows(0, [&focused](AtspiAccessible* window) {
        int visited = 0;
        focused = findFocused(window, 0, visited);
        // The walk stops at the first window that holds a focused node; a window without one lets
        // it go on to the next.
        return focused != nullptr;
    });
    return focused;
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

std::optional<FocusedTextElement> readFocusedElement(std::chrono::milliseconds callTimeout)
{
    if (!prepare(callTimeout))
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
            // Ordering the two offsets keeps start no later than end, whichever way round the
            // range is reported.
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
    // Without the text value, character offsets cannot be turned into UTF-16 units, so no range is
    // given. Example: characters 2 to 4 of "a😀bc" give location 3 and length 2.
    if (element.value && start >= 0) {
        const qsizetype location = utf16Offset(*element.value, start);
        element.selectedRange = FocusedTextElement::Range{location, utf16Offset(*element.value, end) - location};
    }
    return element;
}

bool accessibilityStatus(const QString& property, std::chrono::milliseconds callTimeout)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call.setArguments({QStringLiteral("org.a11y.Status"), property});
    // Blocks the accessibility thread for at most callTimeout; an error reply or a timeout reads
    // as false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, int(callTimeout.count()));
    return reply.type() == QDBusMessage::ReplyMessage
        && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// Applications publish their text when the desktop has accessibility switched on, or while a
// screen reader runs.
bool accessibilityEnabled(std::chrono::milliseconds callTimeout)
{
    // Either flag is enough; the second query is sent only when the first answers false.
    return accessibilityStatus(QStringLiteral("IsEnabled"), callTimeout)
        || accessibilityStatus(QStringLiteral("ScreenReaderEnabled"), callTimeout);
}

} // namespace

AtspiFocusedTextReader::AtspiFocusedTextReader()
    : AtspiFocusedTextReader(AtspiSupport::defaultCallTimeout)
{
}

AtspiFocusedTextReader::AtspiFocusedTextReader(std::chrono::milliseconds callTimeout)
    : m_callTimeout(callTimeout)
{
}

AtspiFocusedTextReader::~AtspiFocusedTextReader()
{
    // Waits for every task queued on the shared thread before the reader goes.
    AtspiSupport::thread().waitForDone();
}

QFuture<bool> AtspiFocusedTextReader::isTrusted()
{
    // Trusted means the desktop publishes accessibility and the bus can be reached; both checks
    // run on the shared thread.
    return QtConcurrent::run(&AtspiSupport::thread(), [timeout = m_callTimeout] { return accessibilityEnabled(timeout) && prepare(timeout); });
}

QFuture<std::optional<FocusedTextElement>> AtspiFocusedTextReader::focusedElement()
{
    return QtConcurrent::run(&AtspiSupport::thread(), [timeout = m_callTimeout] { return readFocusedElement(timeout); });
}
