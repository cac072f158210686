#pragma once

#include <QWidget>

class QVariantAnimation;

// A 6-point bar: a hairline track and an ink fill from the leading edge; a new value moves
// there over 0.3 seconds.
class ProgressBar : public QWidget {
    Q_OBJECT

public:
    // How long the fill takes to a new value.
    static constexpr int moveMs = 300;

    explicit ProgressBar(QWidget* parent = nullptr);

    void setProgress(double progress);
    double shownProgress() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_target = 0;
    double m_shown = 0;
    QVariantAnimation* m_animation;
};
