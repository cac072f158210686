#include "modes/FaviconService.h"

#include "modes/ModesLog.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrlQuery>

namespace {

// Each request gives up after 15 seconds without transfer.
constexpr int transferTimeoutMs = 15000;

} // namespace

FaviconService::FaviconService(const NetworkFactory& network, Configuration configuration, QObject* parent)
    : QObject(parent)
    , m_network(network(this))
    , m_configuration(std::move(configuration))
{
}

std::optional<QByteArray> FaviconService::favicon(const QString& domain)
{
    const auto found = m_cache.constFind(domain);
    if (found != m_cache.cend())
        return *found;
    const QString host = hostOf(domain);
    if (!host.isEmpty()) {
        QFile file(diskFile(host));
        // A file larger than maximumIconBytes, or one that is not an image, is ignored and the
        // network is asked again. A hit on disk enters memory without a cacheChanged signal, since
        // the caller receives the bytes straight away.
        if (file.open(QIODevice::ReadOnly) && file.size() <= maximumIconBytes) {
            const QByteArray stored = file.readAll();
            if (looksLikeImage(stored)) {
                m_cache.insert(domain, stored);
                return stored;
            }
        }
    }
    fetchFavicon(domain);
    return std::nullopt;
}

QString FaviconService::hostOf(const QString& domain)
{
    QString host = domain;
    host.remove(QStringLiteral("https://"));
    host.remove(QStringLiteral("http://"));
    host.remove(QStringLiteral("www."));
    return host.section(QLatin1Char('/'), 0, 0);
}

QList<QUrl> FaviconService::sourcesFor(const QString& host) const
{
    const QString site = m_configuration.siteScheme + QStringLiteral("://") + host;
    QUrl lookup = m_configuration.lookupService;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("domain"), host);
    query.addQueryItem(QStringLiteral("sz"), QStringLiteral("32"));
    lookup.setQuery(query);
    return {QUrl(site + QStringLiteral("/favicon.ico")), QUrl(site + QStringLiteral("/apple-touch-icon.png")),
            QUrl(site + QStringLiteral("/apple-touch-icon-precomposed.png")), lookup};
}

void FaviconService::fetchFavicon(const QString& domain)
{
    const QString host = hostOf(domain);
    if (host.isEmpty())
        return;
    for (const QUrl& source : sourcesFor(host)) {
        // An address without a host, such as one built from an empty lookupService, is skipped
        // instead of being sent.
        if (!source.isValid() || source.host().isEmpty())
            continue;
        QNetworkRequest request(source);
        request.setTransferTimeout(transferTimeoutMs);
        QNetworkReply* reply = m_network->get(request);
        // The reply is the context object, so this connection goes away when the reply is deleted.
        // Aborting makes the reply finish with an error, which the finished handler drops.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > maximumIconBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, domain, host] {
            // Scheduled first, so the reply is freed on every return path below.
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError)
                return;
            const QByteArray bytes = reply->readAll();
            if (!looksLikeImage(bytes))
                return;
            // Replies finish in any order and each image replaces the previous one, so the last
            // image to arrive is the one kept.
            cacheFavicon(bytes, domain);
            storeOnDisk(host, bytes);
        });
    }
}

void FaviconService::cacheFavicon(const QByteArray& image, const QString& domain)
{
    m_cache.insert(domain, image);
    emit cacheChanged(domain);
}

bool FaviconService::looksLikeImage(const QByteArray& bytes)
{
    // Only the leading bytes are compared. The case starting with "BM" also needs more than 26
    // bytes, and the RIFF case reads its tag at offsets 8 to 11.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")
        || bytes.startsWith("\xff\xd8\xff") || bytes.startsWith(QByteArray("\x00\x00\x01\x00", 4))
        || (bytes.startsWith("BM") && bytes.size() > 26)
        || (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP"))
        return true;
    // SVG: an XML text whose first element is <svg.
    const QByteArray head = bytes.left(1024).trimmed();
    return (head.startsWith("<?xml") || head.startsWith("<svg") || head.startsWith("<!--")) && head.contains("<svg");
}

QString FaviconService::diskFile(const QString& host) const
{
    QString name = host.toLower();
    for (QChar& c : name) {
        // Example: "Example.com:8080" becomes "example.com_8080.icon". Every character other than
        // an ASCII letter, ASCII digit, dot or hyphen becomes an underscore, slashes included, so
        // the name stays inside the folder.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return QDir(m_configuration.cacheFolder).filePath(name + QStringLiteral(".icon"));
}

void FaviconService::storeOnDisk(const QString& host, const QByteArray& image) const
{
    // An empty folder means icons are kept only in memory.
    if (m_configuration.cacheFolder.isEmpty())
        return;
    if (!QDir().mkpath(m_configuration.cacheFolder)) {
        qCWarning(lcModes) << "The website icon folder could not be made:" << m_configuration.cacheFolder;
        return;
    }
    // The folder is made accessible to its owner only, and each file is restricted the same way
    // after it is written.
    QFile::setPermissions(m_configuration.cacheFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // earlier icon whole.
    QSaveFile file(diskFile(host));
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit()) {
        qCWarning(lcModes) << "A website icon could not be kept:" << file.errorString();
        return;
    }
    QFile::setPermissions(diskFile(host), QFile::ReadOwner | QFile::WriteOwner);
}

#include "moc_FaviconService.cpp"
