#pragma once

#include <QWidget>

class QVariantAnimation;

// The desktop's indeterminate progress indicator: twelve short spokes around a centre, the
// brightest one stepping round once a second in the secondary text colour. It turns only while
// shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int diameter, QWidget* parent = nullptr);

    // Whether the spokes are turning (they are while the spinner is shown).
    bool isSpinning() const;
    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_step = 0;
    QVariantAnimation* m_animation;
};
