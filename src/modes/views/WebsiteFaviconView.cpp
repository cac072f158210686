/*
 * Shows a website's icon in a fixed-size label, taken from the favicon service's cache. The view
 * redraws whenever the service reports a cache change for its own domain, and it asks the service
 * to fetch when it is shown. Until decodable bytes arrive, it shows a generic network icon.
 */
#include "modes/views/WebsiteFaviconView.h"

#include "modes/FaviconService.h"

#include <QIcon>
#include <QPixmap>
#include <QStyle>

WebsiteFaviconView::WebsiteFaviconView(const QString& domain, FaviconService& faviconService, int size, QWidget* parent)
    : QLabel(parent)
    , m_domain(domain)
    , m_faviconService(faviconService)
    , m_size(size)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    // Changes for other domains are ignored; a fetch started by any view of the same domain
    // updates this one too.
    connect(&m_faviconService, &FaviconService::cacheChanged, this, [this](const QString& domain) {
        if (domain == m_domain)
            updateIcon();
    });
    updateIcon();
}

void WebsiteFaviconView::loadIconIfNeeded(const QString& domain)
{
    if (!m_faviconService.cache().contains(domain))
        m_faviconService.favicon(domain);
    updateIcon();
}

void WebsiteFaviconView::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    loadIconIfNeeded(m_domain);
}

void WebsiteFaviconView::updateIcon()
{
    QPixmap image;
    const auto cached = m_faviconService.cache().constFind(m_domain);
    // Cached bytes that do not decode as an image fall through to the globe, just like a missing
    // entry.
    if (cached != m_faviconService.cache().cend() && image.loadFromData(*cached)) {
        // Stretched to fill the square, whatever the source's aspect ratio.
        setPixmap(image.scaled(m_size, m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return;
    }
    const QIcon globe = QIcon::fromTheme(QStringLiteral("applications-internet"), style()->standardIcon(QStyle::SP_DriveNetIcon));
    setPixmap(globe.pixmap(m_size, m_size));
}

#include "moc_WebsiteFaviconView.cpp"
