/*
 * Finds the address of the page a browser shows in front by walking the AT-SPI tree of that
 * browser process's active window. frontDocumentAddress queues readAddress on the shared
 * accessibility thread. readAddress connects through prepare, takes the process's first active
 * window and searches it breadth first for a showing document, whose document attributes give the
 * address. The search gives up after 3000 nodes or past level 40, and an empty text stands for
 * every failure.
 */
#include "platform/linux/AtspiSupport.h"

#include "platform/linux/AtspiBrowserAddressReader.h"

#include <QtConcurrent>

using namespace AtspiSupport;

namespace {

constexpr int maximumNodesVisited = 3000;
constexpr int maximumDepth = 40;

bool isDocument(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible, &error);
    const bool failed = error != nullptr;
    g_clear_error(&error);
    return !failed && (role == ATSPI_ROLE_DOCUMENT_WEB || role == ATSPI_ROLE_DOCUMENT_FRAME);
}

QString addressOf(AtspiAccessible* accessible)
{
    const Ref<AtspiDocument> document(atspi_accessible_get_document_iface(accessible));
    if (!document)
        return {};
    // DocURL is tried before URI, and the first non-empty trimmed value wins, so a browser that
    // publishes both answers its DocURL.
    for (const char* name : {"DocURL", "URI"}) {
        GError* error = nullptr;
        gchar* value = atspi_document_get_document_attribute_value(document.get(), const_cast<gchar*>(name), &error);
        g_clear_error(&error);
        const QString address = QString::fromUtf8(value).trimmed();
        g_free(value);
        if (!address.isEmpty())
            return address;
    }
    return {};
}

// The first showing document under `node` (tabs in the background are not showing), searched
// breadth first, since the page's own frames sit below it.
QString findAddress(AtspiAccessible* window)
{
    std::vector<Ref<AtspiAccessible>> level;
    level.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(window)));
    int visited = 0;
    for (int depth = 0; depth <= maximumDepth && !level.empty(); ++depth) {
        std::vector<Ref<AtspiAccessible>> next;
        for (const Ref<AtspiAccessible>& node : level) {
            // The count spans all levels, so a wide tree ends the search with no address even if a
            // showing document sits deeper.
            if (++visited > maximumNodesVisited)
                return {};
            if (isDocument(node.get()) && hasState(node.get(), ATSPI_STATE_SHOWING)) {
                const QString address = addressOf(node.get());
                if (!address.isEmpty())
                    return address;
            }
            const int count = childCount(node.get());
            for (int i = 0; i < count; ++i) {
                if (Ref<AtspiAccessible> found = child(node.get(), i))
                    next.push_back(std::move(found));
            }
        }
        level = std::move(next);
    }
    return {};
}

QString readAddress(qint64 processId)
{
    if (!prepare())
        return {};
    QString address;
    // The first active window of the process is its front one.
    visitActiveWindows(processId, [&address](AtspiAccessible* window) {
        address = findAddress(window);
        // Answering true stops after the first active window, even when that window holds no
        // showing document.
        return true;
    });
    return address;
}

} // namespace

AtspiBrowserAddressReader::~AtspiBrowserAddressReader()
{
    // Waits for every task queued on the shared thread, other readers' tasks included, before
    // destruction ends.
    AtspiSupport::thread().waitForDone();
}

QFuture<QString> AtspiBrowserAddressReader::frontDocumentAddress(qint64 processId)
{
    return QtConcurrent::run(&AtspiSupport::thread(), [processId] { return readAddress(processId); });
}
