/*
 * Shows one application's icon from the file path the icon service has cached. It repaints when
 * the service reports a change for that name, and it starts a lookup when shown.
 */
#include "modes/views/AppIconView.h"

#include "modes/AppIconService.h"

#include <QIcon>
#include <QStyle>

AppIconView::AppIconView(const QString& appName, AppIconService& appIconService, int size, QWidget* parent)
    : QLabel(parent)
    , m_appName(appName)
    , m_appIconService(appIconService)
    , m_size(size)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    // The service signals for every application, so only changes for this view's name trigger a
    // repaint.
    connect(&m_appIconService, &AppIconService::cacheChanged, this, [this](const QString& app) {
        if (app == m_appName)
            updateIcon();
    });
    updateIcon();
}

void AppIconView::loadIconIfNeeded(const QString& appName)
{
    // Only an uncached name triggers a lookup; its result reaches the view through cacheChanged.
    if (!m_appIconService.cache().contains(appName))
        m_appIconService.icon(appName);
}

void AppIconView::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    loadIconIfNeeded(m_appName);
}

void AppIconView::updateIcon()
{
    const QString file = m_appIconService.cache().value(m_appName);
    // When there is no cached file, or the file yields no icon, the theme's executable icon is
    // used, falling back to the style's file icon.
    QIcon icon = file.isEmpty() ? QIcon() : QIcon(file);
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"), style()->standardIcon(QStyle::SP_FileIcon));
    setPixmap(icon.pixmap(m_size, m_size));
}

#include "moc_AppIconView.cpp"
