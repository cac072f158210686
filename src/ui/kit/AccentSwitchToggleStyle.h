#pragma once

#include "ui/Appearance.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// The application's switch: a 54 x 24 track (accent when on, grey when off) with a 30 x 20 knob
// that springs 8 pixels right when on and 8 left when off. The knob is white, except on the
// near-white accent of the dark appearance, where it takes the window's near-black. A checkable button: clicking it
// or pressing Space flips it (toggled()). It has no text of its own; withLabel() builds the row of
// a label, a flexible space and the switch, where only the switch flips.
//
//     auto* toggle = new AccentSwitchToggleStyle(tr("Launch at login"), this);
class AccentSwitchToggleStyle : public QAbstractButton {
    Q_OBJECT
public:
    // How long the knob takes from one end to the other: a short spring, settling without bounce.
    static constexpr int springMs = 200;

    // `accessibleName` names the setting the switch changes.
    explicit AccentSwitchToggleStyle(const QString& accessibleName, QWidget* parent = nullptr);

    // A row: the label text, a stretch, the switch; the switch is returned through `toggle`.
    static QWidget* withLabel(const QString& label, AccentSwitchToggleStyle** toggle, QWidget* parent = nullptr);

    // The knob's current offset from the centre (animated; -8 off, +8 on at rest).
    qreal knobOffset() const { return m_offset; }

    QSize sizeHint() const override { return QSize(54, 24); }

    // The colours of the track and of the knob in an appearance, on or off.
    static QColor trackColor(Appearance appearance, bool on);
    static QColor knobColor(Appearance appearance, bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    qreal m_offset = -8;
    QVariantAnimation* m_animation;
};
