#pragma once

#include <QAbstractButton>

// A label button (symbol and text, 13 semibold, centred across its width, padded 11 above and
// below) on an interactive glass capsule that brightens under the pointer and while pressed.
// It stretches across its row.
class GlassCapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    GlassCapsuleButton(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    bool m_hovered = false;
};
