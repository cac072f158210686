#pragma once

#include <QWidget>

class QVBoxLayout;

// A translucent card: the card fill in a rounded rectangle with a 1-pixel hairline inside its
// edge. Add the content to contentLayout(), which is padded by `padding` on all edges and
// stretches its children to the full width.
//
//     auto* card = new LoftGlassCard(18, 16, this);
//     card->contentLayout()->addWidget(content);
class LoftGlassCard : public QWidget {
    Q_OBJECT
public:
    LoftGlassCard(qreal radius, int padding, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return m_layout; }
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    QVBoxLayout* m_layout;
};
