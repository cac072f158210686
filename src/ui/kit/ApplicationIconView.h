#pragma once

#include <QWidget>

// The running application's own icon in a square with rounded corners; where the application has
// no icon set, the tray symbol drawn on the accent, so the place never shows an empty frame.
class ApplicationIconView : public QWidget {
    Q_OBJECT
public:
    ApplicationIconView(int size, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};
