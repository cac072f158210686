#pragma once

#include "ui/DynamicColor.h"
#include "ui/kit/LoftPillButton.h"

#include <QWidget>

#include <functional>

class KitLabel;
class MeetingSessionController;
class QAbstractButton;
class QVariantAnimation;

// The small views the meeting screens share.

// Gives a plain button the symbol as its icon, tinted in a palette colour for the appearance its
// window shows, and tints it again whenever that appearance changes (a switch between light and
// dark, or the button moving into another window).
class MeetingSymbolTint : public QObject {
public:
    static void follow(QAbstractButton* button, const QString& symbol, int size, const DynamicColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MeetingSymbolTint(QAbstractButton* button, const QString& symbol, int size, const DynamicColor& color);
    void apply();

    QAbstractButton* m_button;
    QString m_symbol;
    int m_size;
    DynamicColor m_color;
};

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

// "Prepare discussion points" (symbol "sparkles", full width): asks the controller for a plan
// prepared on request and does not wait for it. Title and state follow the controller: "Preparing
// discussion points…" while a preparation runs, disabled while the meeting's AI assistance is off
// or the controller is busy, recording or preparing. The Setup tab's discussion plan card and the
// end of the Meeting tab's point list each hold one. A column narrower than the title wraps it.
class MeetingPrepareButton : public LoftPillButton {
    Q_OBJECT
public:
    explicit MeetingPrepareButton(MeetingSessionController& controller, QWidget* parent = nullptr);

private:
    void refresh();

    MeetingSessionController& m_controller;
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
