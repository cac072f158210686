#pragma once

#include "ui/DynamicColor.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class KitLabel;
class QHBoxLayout;
class StylableTextField;

// The small controls of the help page, all painted in the kit's palette.

// The card behind the "What's New", recording and community rows: a rounded rectangle (radius 12)
// of white at 1.5 % (dark) or grey at 6 % (light), outlined in the accent at 30 % or 20 %, with
// 20 pixels inside at top and bottom and 12 at the sides.
class HelpCard : public QWidget {
    Q_OBJECT
public:
    explicit HelpCard(QWidget* parent = nullptr);
    // The card's fill and outline in an appearance.
    static QColor fillColor(bool dark);
    static QColor borderColor(bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The shortcut badge's ground: the accent at 15 %, radius 8.
class HelpPill : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A button of text (and an optional symbol after it) that the pointer turns into a hand:
//   pill      12 medium accent text on the accent at 15 %, radius 8, 14 by 10 inside
//   link      12 regular secondary text, then "arrow.right"; `trailing` pixels after the arrow
//   external  "arrow.up.right.square" at 11, then 12 medium accent text
//   plain     13 regular accent text, like a web link
class HelpButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { pill, link, external, plain };

    HelpButton(const QString& text, Look look, const QString& objectName, QWidget* parent = nullptr, int trailing = 0);

    Look look() const { return m_look; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    QMargins padding() const;
    int symbolSize() const;
    QString symbol() const;
    // How far the text's ink reaches past its advance on the left and on the right: the desktop's
    // font may hook or slant a first or last glyph beyond its box (a slanted "f", a "j").
    QMarginsF textOverhang(const QFontMetricsF& metrics) const;

    Look m_look;
    int m_trailing;
};

// A symbol in one colour, `size` pixels, centred in a `frame` square.
class HelpSymbol : public QWidget {
    Q_OBJECT
public:
    HelpSymbol(const QString& name, int size, const DynamicColor& color, int frame, QWidget* parent = nullptr);
    QString name() const { return m_name; }
    QSize sizeHint() const override { return QSize(m_frame, m_frame); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_size;
    DynamicColor m_color;
    int m_frame;
};

// The page's search field: a magnifier, the text and, while there is text, a clear button, on the
// form background with a faint white outline (radius 8).
class HelpSearchField : public QWidget {
    Q_OBJECT
public:
    explicit HelpSearchField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    StylableTextField* input() const { return m_input; }
    QAbstractButton* clearButton() const { return m_clear; }

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StylableTextField* m_input;
    QAbstractButton* m_clear;
};

// A symbol tinted in one colour (Icons::tinted), kept in the pixmap cache: the help page draws the
// same few symbols on every row.
QPixmap helpSymbolPixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio);

// A one-line or wrapping label of the page.
KitLabel* helpLabel(const QString& text, int size, QFont::Weight weight, const DynamicColor& color, bool wrap, QWidget* parent = nullptr);
