#pragma once

#include "ui/kit/ButtonStyle.h"

#include <QAbstractButton>

// A push button in one of the application's four looks and two sizes. setLookDisabled() only
// changes the look (grey fill, disabled text colour, half opacity for danger); a caller that
// shows a button as disabled also calls setEnabled(false). No hover look, no animation.
//
//     auto* save = new StyledButton(tr("Save"), ButtonStyle::primary, ButtonSize::standard, this);
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    StyledButton(const QString& text, ButtonStyle style, ButtonSize size = ButtonSize::standard, QWidget* parent = nullptr);

    ButtonStyle buttonStyle() const { return m_style; }
    ButtonSize buttonSize() const { return m_size; }
    bool isLookDisabled() const { return m_lookDisabled; }
    void setLookDisabled(bool disabled);

    // The colours of the current state, as painted (for a given appearance).
    struct Look {
        QColor background;
        QColor text;
        QColor border; // invalid when there is none
        qreal opacity = 1.0;
    };
    Look look(bool pressed, bool dark) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ButtonStyle m_style;
    ButtonSize m_size;
    bool m_lookDisabled = false;
};
