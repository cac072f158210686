/*
 * Reads the update feed in one pass with a streaming XML reader, then picks the newest release
 * above the running version. Between an item's start and end tags, its text elements and enclosure
 * attributes collect in an ItemFields record. makeItem turns each record into an AppcastItem or
 * drops it. newestUpdate only sees items that already passed the system, version and address
 * checks.
 */
#include "appcore/AppcastFeed.h"

#include "appcore/VersionComparison.h"

#include <QXmlStreamReader>

namespace {

// Accepts only http or https addresses that have a host, so a relative link fails here.
bool isWebAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QDateTime parsePublicationDate(const QString& text)
{
    // Text that is not an RFC 2822 date gives an invalid QDateTime, and the item is still kept.
    return QDateTime::fromString(text.trimmed(), Qt::RFC2822Date);
}

struct ItemFields {
    QString title;
    QString version;
    QString shortVersion;
    QString link;
    QString enclosureUrl;
    QString enclosureVersion;
    QString enclosureShortVersion;
    QString enclosureOs;
    QString pubDate;
};

std::optional<AppcastItem> makeItem(const ItemFields& fields)
{
    // An enclosure without os suits every system. An os of linux, in any letter case, is also
    // kept.
    if (!fields.enclosureOs.isEmpty() && fields.enclosureOs.compare(QLatin1String("linux"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    AppcastItem item;
    item.title = fields.title.trimmed();
    // The element wins over the enclosure attribute. An empty version element with enclosure
    // version 1.2.0 gives 1.2.0, and with neither present there is no item.
    item.version = (fields.version.trimmed().isEmpty() ? fields.enclosureVersion : fields.version).trimmed();
    if (item.version.isEmpty())
        return std::nullopt;
    const QString shortVersion = (fields.shortVersion.trimmed().isEmpty() ? fields.enclosureShortVersion : fields.shortVersion).trimmed();
    // With no short version anywhere, the display version falls back to the machine version, so
    // both read 1.2.0.
    item.displayVersion = shortVersion.isEmpty() ? item.version : shortVersion;
    const QUrl link(fields.link.trimmed(), QUrl::StrictMode);
    const QUrl enclosure(fields.enclosureUrl.trimmed(), QUrl::StrictMode);
    // The item's page is preferred over the file. StrictMode makes a malformed address invalid, so
    // it falls through to the next choice.
    if (isWebAddress(link))
        item.downloadPage = link;
    else if (isWebAddress(enclosure))
        item.downloadPage = enclosure;
    else
        return std::nullopt;
    item.publishedAt = parsePublicationDate(fields.pubDate);
    return item;
}

} // namespace

std::optional<QList<AppcastItem>> AppcastFeed::parse(const QByteArray& document, QString* error)
{
    QXmlStreamReader reader(document);
    QList<AppcastItem> items;
    bool sawChannel = false;
    std::optional<ItemFields> current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == QLatin1String("channel")) {
                sawChannel = true;
            } else if (name == QLatin1String("item")) {
                // An item start opens a fresh record and replaces any unfinished one. Elements
                // seen while no record is open, such as the channel's own title or link, are
                // ignored.
                current.emplace();
            } else if (current) {
                if (name == QLatin1String("enclosure")) {
                    const QXmlStreamAttributes attributes = reader.attributes();
                    for (const QXmlStreamAttribute& attribute : attributes) {
                        const QStringView attributeName = attribute.name();
                        if (attributeName == QLatin1String("url"))
                            current->enclosureUrl = attribute.value().toString();
                        else if (attributeName == QLatin1String("version"))
                            current->enclosureVersion = attribute.value().toString();
                        else if (attributeName == QLatin1String("shortVersionString"))
                            current->enclosureShortVersion = attribute.value().toString();
                        else if (attributeName == QLatin1String("os"))
                            current->enclosureOs = attribute.value().toString();
                    }
                } else if (name == QLatin1String("title")) {
                    // Collects the text through any child elements and leaves the reader on the
                    // element's end tag.
                    current->title = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (name == QLatin1String("version")) {
                    current->version = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (name == QLatin1String("shortVersionString")) {
                    current->shortVersion = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (name == QLatin1String("link")) {
                    current->link = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (name == QLatin1String("pubDate")) {
                    current->pubDate = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                }
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && current) {
            // An item is built only at its end tag, and the record is cleared whether or not the
            // item was kept.
            if (auto item = makeItem(*current))
                items.append(std::move(*item));
            current.reset();
        }
    }
    // Malformed XML is reported before the channel check, and items gathered so far are discarded.
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("The update feed is not valid XML: %1 (line %2)").arg(reader.errorString()).arg(reader.lineNumber());
        return std::nullopt;
    }
    if (!sawChannel) {
        if (error)
            *error = QStringLiteral("The update feed holds no channel.");
        return std::nullopt;
    }
    return items;
}

std::optional<AppcastItem> AppcastFeed::newestUpdate(const QList<AppcastItem>& items, const QString& currentVersion)
{
    std::optional<AppcastItem> newest;
    for (const AppcastItem& item : items) {
        // Versions at or below the current one are skipped. With 1.2 running and items 1.1, 1.4
        // and 1.3, the result is 1.4. Among equal newest versions, the first in the list stays.
        if (compareVersions(item.version, currentVersion) <= 0)
            continue;
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = item;
    }
    return newest;
}
