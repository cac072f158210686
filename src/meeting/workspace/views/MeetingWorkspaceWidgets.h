#pragma once

#include <QWidget>

#include <functional>

class KitLabel;
class QAbstractButton;
class QVariantAnimation;

// The small views the meeting screens share.

// The status capsule of a meeting row: the text at 12 medium, primary only for exactly "Live".
class MeetingStatusPill : public QWidget {
    Q_OBJECT
public:
    explicit MeetingStatusPill(const QString& text, QWidget* parent = nullptr);
    bool usesPrimaryInk() const { return m_primary; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_primary;
};

// An information or error line in an outlined card; the text can be selected and copied. With a
// dismiss action it shows an "xmark" button beside the card.
class MeetingInlineNotice : public QWidget {
    Q_OBJECT
public:
    MeetingInlineNotice(const QString& text, bool isError, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    // Adds the dismiss button ("Dismiss meeting error").
    QAbstractButton* addDismissButton(std::function<void()> dismiss);

private:
    KitLabel* m_label;
};

// The small heading of the workspace's cards and columns: symbol and title at 13 semibold.
class MeetingSectionHeading : public QWidget {
    Q_OBJECT
public:
    MeetingSectionHeading(const QString& title, const QString& symbol, QWidget* parent = nullptr);
};

// The red dot of the Stop button: 8 × 8, pulsing (opacity 1 ↔ 0.4, scale 1 ↔ 0.85, 0.85 s each
// way) unless the desktop asks for reduced motion. Hidden from accessibility.
class MeetingRecordingIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int halfCycleMs = 850;

    explicit MeetingRecordingIndicator(bool reduceMotion, QWidget* parent = nullptr);
    bool reduceMotion() const { return m_reduceMotion; }
    // The drawn opacity and scale now.
    qreal dotOpacity() const;
    qreal dotScale() const;
    QSize sizeHint() const override { return QSize(8, 8); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_reduceMotion;
    qreal m_phase = 0; // 0 at rest, 1 at the far end of the pulse
    QVariantAnimation* m_animation = nullptr;
};
