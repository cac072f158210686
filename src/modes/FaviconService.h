#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// Icons of websites for the modes editor, as image bytes. A website's icon is asked of the site
// itself (its favicon and touch icons) and of a public icon lookup service, all at once; every
// reply that is an image replaces the icon kept before, in memory and in a cache folder on disk,
// so a later start shows it without asking the network again. Requests go through the
// application's network factory, which blocks them in demo mode.
class FaviconService : public QObject {
    Q_OBJECT
public:
    using NetworkFactory = std::function<QNetworkAccessManager*(QObject* parent)>;

    struct Configuration {
        // Where the icons are kept between starts, one file per host.
        QString cacheFolder;
        // The scheme of the website's own icon addresses.
        QString siteScheme = QStringLiteral("https");
        // The icon lookup service; it gets the host as "domain" and the size as "sz".
        QUrl lookupService = QUrl(QStringLiteral("https://www.google.com/s2/favicons"));
    };

    // The largest reply taken for an icon.
    static constexpr qint64 maximumIconBytes = 1024 * 1024;

    FaviconService(const NetworkFactory& network, Configuration configuration, QObject* parent = nullptr);

    static FaviconService& shared();

    // Domain text, as the callers gave it -> image bytes.
    const QHash<QString, QByteArray>& cache() const { return m_cache; }

    // The icon kept for `domain` (in memory, else on disk); nothing after starting the requests.
    std::optional<QByteArray> favicon(const QString& domain);
    // Starts the four requests for the host of `domain`.
    void fetchFavicon(const QString& domain);
    void cacheFavicon(const QByteArray& image, const QString& domain);

    // The host of a domain text: without "https://", "http://" and "www." and without a path.
    static QString hostOf(const QString& domain);
    // The addresses asked for a host, in order.
    QList<QUrl> sourcesFor(const QString& host) const;
    // Whether bytes are one of the image formats icons come in (PNG, ICO, GIF, JPEG, BMP, WebP, SVG).
    static bool looksLikeImage(const QByteArray& bytes);

signals:
    void cacheChanged(const QString& domain);

private:
    QString diskFile(const QString& host) const;
    void storeOnDisk(const QString& host, const QByteArray& image) const;

    QNetworkAccessManager* m_network;
    Configuration m_configuration;
    QHash<QString, QByteArray> m_cache;
};
