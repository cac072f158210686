#pragma once

#include <QLabel>

class AppIconService;

// The icon of an application beside its name in the modes editor: the application's own icon
// once the icon service has found it, a generic application symbol until then.
class AppIconView : public QLabel {
    Q_OBJECT
public:
    AppIconView(const QString& appName, AppIconService& appIconService, int size = 16, QWidget* parent = nullptr);

    // Asks the service for the icon unless it already holds it; run when the view is shown.
    void loadIconIfNeeded(const QString& appName);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateIcon();

    QString m_appName;
    AppIconService& m_appIconService;
    int m_size;
};
