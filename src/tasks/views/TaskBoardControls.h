#pragma once

#include "ui/DynamicColor.h"
#include "ui/kit/ContentVisualEffectView.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLineEdit;

// Small painted controls of the task board and its editor.

// A symbol and a short text in the accent colour on a faint box with an accent outline
// (radius 6): the header's Edit, List, Spec and Task buttons.
class BoardOutlinedButton : public QAbstractButton {
    Q_OBJECT
public:
    BoardOutlinedButton(const QString& symbol, const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// A plain button that shows one symbol in a colour of the theme, centred in its box.
class BoardSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    BoardSymbolButton(const QString& symbol, const DynamicColor& color, int symbolSize, const QString& accessibleName,
                      QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, const DynamicColor& color);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    DynamicColor m_color;
    int m_symbolSize;
};

// The status tabs "All", "To Do", "Complete" side by side on the tab background; the selected one
// on the accent.
class StatusTabs : public QWidget {
    Q_OBJECT
public:
    explicit StatusTabs(QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return m_selected; }
    QAbstractButton* tab(int index) const;

signals:
    void tabClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_selected = 0;
    QList<QAbstractButton*> m_tabs;
};

// The board's search box: a magnifier and a light text field on the form background, with a clear
// button over its trailing end while it holds text.
class BoardSearchBox : public QWidget {
    Q_OBJECT
public:
    BoardSearchBox(const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }
    QAbstractButton* clearButton() const { return m_clear; }
    void setText(const QString& text);

signals:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_field;
    BoardSymbolButton* m_clear;
};

// A material surface under a tint: one colour in the dark appearance, another in the light one.
class TintedEffectView : public ContentVisualEffectView {
    Q_OBJECT
public:
    TintedEffectView(Material material, BlendingMode blending, const QColor& darkTint, const QColor& lightTint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_darkTint;
    QColor m_lightTint;
};

// One symbol in a theme colour, drawn in its box (not a control).
class BoardSymbol : public QWidget {
    Q_OBJECT
public:
    BoardSymbol(const QString& symbol, const DynamicColor& color, int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    DynamicColor m_color;
    int m_size;
};
