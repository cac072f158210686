#pragma once

#include "ui/DynamicColor.h"

#include <QFont>
#include <QHash>
#include <QMargins>
#include <QLabel>

// A label in a theme font and a theme colour that follows the appearance. Text is shown as
// given (plain text, never rich text).
//
//     new KitLabel(tr("Usage overview"), AppTheme::font(12), LoftPalette::secondaryText(), this);
//
// A one-line label may be set to elide: it then gives up width down to an ellipsis, draws what
// fits with "…", keeps its whole text (read by screen readers) and shows it as a tool tip while
// cut.
class KitLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(Qt::TextElideMode elideMode READ elideMode WRITE setElideMode)
public:
    KitLabel(const QString& text, const QFont& font, const DynamicColor& color, QWidget* parent = nullptr, qreal opacity = 1.0);

    void setColor(const DynamicColor& color, qreal opacity = 1.0);

    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool elides() const { return m_elideMode != Qt::ElideNone && !wordWrap(); }
    QRect textRect() const;
    void updateToolTip();

    // What the wrapped text's height depends on, beside the width.
    struct Shaping {
        QString text;
        QFont font;
        QMargins contents;
        int margin = 0;
        int indent = 0;
        int alignment = 0;
        int interaction = 0;
        int format = 0;
        bool operator==(const Shaping&) const = default;
    };
    Shaping shaping() const;

    Qt::TextElideMode m_elideMode = Qt::ElideNone;
    bool m_ownToolTip = false;
    mutable Shaping m_heightsShaping;
    mutable QHash<int, int> m_heights;
};
