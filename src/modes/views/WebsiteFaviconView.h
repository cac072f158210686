#pragma once

#include <QLabel>

class FaviconService;

// The icon of a website beside its address in the modes editor: the site's own icon once the
// favicon service has it, a globe until then.
class WebsiteFaviconView : public QLabel {
    Q_OBJECT
public:
    WebsiteFaviconView(const QString& domain, FaviconService& faviconService, int size = 16, QWidget* parent = nullptr);

    // Asks the service for the icon unless it already holds it; run when the view is shown.
    void loadIconIfNeeded(const QString& domain);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateIcon();

    QString m_domain;
    FaviconService& m_faviconService;
    int m_size;
};
