#pragma once

#include "ui/DynamicColor.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QGraphicsOpacityEffect;

// The pieces the tag sheets are drawn with.

namespace TagSheetColors {
// The sheets' text: white at 0.8 in the dark appearance, black at 0.6 in the light one.
DynamicColor primaryText();
DynamicColor accent();
// The fill of fields and unselected symbol cells.
DynamicColor field();
// Text and symbols on the accent: black in the dark appearance, white in the light one.
DynamicColor onAccent();
// The colour a tag's colour name is drawn in: the hex colour of a known name (exact letter
// case), the accent for "accent" and every other name.
DynamicColor forName(const QString& colorName);
} // namespace TagSheetColors

// The sheets' translucent backdrop: the menu surface under a tint of "19191B" at 0.24 (dark) or
// white at 0.3 (light), in a rounded rectangle of `radius` (0 for a square band).
class TagSheetSurface : public QWidget {
    Q_OBJECT
public:
    explicit TagSheetSurface(qreal radius = 0, QWidget* parent = nullptr);

    static void paint(QWidget* widget, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};

// A symbol in one colour that follows the appearance, centred in a frame.
class TagSymbolView : public QWidget {
    Q_OBJECT
public:
    TagSymbolView(const QString& symbol, int symbolSize, const DynamicColor& color, QSize frame, QWidget* parent = nullptr,
                 qreal opacity = 1.0);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColor(const DynamicColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_symbolSize;
    DynamicColor m_color;
    qreal m_opacity;
};

// A circle filled with a colour that follows the appearance, `diameter` across, centred in its
// frame.
class TagColorDot : public QWidget {
    Q_OBJECT
public:
    TagColorDot(const DynamicColor& color, int diameter, QSize frame, QWidget* parent = nullptr);
    void setColor(const DynamicColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor m_color;
    int m_diameter;
};

// A plain button without system chrome: its content is what is added to contentLayout() (made
// transparent to the mouse), on an optional fill in a rounded rectangle, with an optional
// outline (white at 0.08 along the edge). A disabled button is drawn at 0.4 opacity. Space
// presses it when it has the focus; name it with setAccessibleName().
class TagPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TagPlainButton(QWidget* parent = nullptr);

    QHBoxLayout* contentLayout() const { return m_layout; }
    // Makes a child part of the content: it no longer takes the mouse.
    void addContent(QWidget* child, int stretch = 0, Qt::Alignment alignment = {});
    void setFill(const std::optional<DynamicColor>& fill, qreal opacity = 1.0);
    void setRadius(qreal radius);
    void setOutline(bool outline);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QHBoxLayout* m_layout;
    std::optional<DynamicColor> m_fill;
    qreal m_fillOpacity = 1.0;
    qreal m_radius = 0;
    bool m_outline = false;
    QGraphicsOpacityEffect* m_dimmed = nullptr;
};

// A plain button that shows only a symbol, centred in a fixed frame.
class TagSymbolButton : public TagPlainButton {
    Q_OBJECT
public:
    TagSymbolButton(const QString& symbol, int symbolSize, const DynamicColor& color, QSize frame, const QString& accessibleName,
                 QWidget* parent = nullptr, qreal opacity = 1.0);

    TagSymbolView* symbolView() const { return m_symbol; }

private:
    TagSymbolView* m_symbol;
};
