#pragma once

#include "storage/ProviderType.h"

#include <QAbstractButton>

class KitLabel;

// The card of one provider on the providers page: its icon, name and status ("Configured" or
// "Not Configured") and a chevron; clicking anywhere on it opens the provider's detail page.
class ProviderRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProviderRow(ProviderType provider, QWidget* parent = nullptr);

    void setConfigured(bool configured);
    bool isConfigured() const { return m_configured; }
    QString statusText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_configured = false;
    KitLabel* m_status;
};
