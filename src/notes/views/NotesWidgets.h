#pragma once

#include "ui/DynamicColor.h"

#include <QAbstractButton>

#include <optional>

// A plain button that shows one symbol in one colour, centred in a fixed frame: the note
// buttons (copy, bookmark, delete), the layout switch and the close buttons of the dialogs.
class NoteSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    NoteSymbolButton(const QString& symbol, int symbolSize, const DynamicColor& color, QSize frame, const QString& accessibleName,
                     QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol, const DynamicColor& color);
    QSize sizeHint() const override { return m_frame; }
    QSize minimumSizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    DynamicColor m_color;
    QSize m_frame;
};

// One symbol in one colour, centred in its frame; no interaction.
class NoteSymbol : public QWidget {
    Q_OBJECT
public:
    NoteSymbol(const QString& symbol, int symbolSize, const DynamicColor& color, QSize frame, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    DynamicColor m_color;
    QSize m_frame;
};

// A capsule button drawn as text (and an optional symbol before it) on a fill that the caller
// chooses: the segments of the bookmark switch, the rows of the list selector, the editor's
// Cancel and Save.
class NoteTextButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        DynamicColor text;
        std::optional<DynamicColor> fill;
        qreal radius = -1; // a capsule
        int horizontalPadding = 12;
        int verticalPadding = 5;
    };

    NoteTextButton(const QString& title, const QString& symbol, const QFont& font, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    void setTitle(const QString& title);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // A trailing symbol (the check mark of the active list); empty for none.
    void setTrailingSymbol(const QString& symbol);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_trailing;
    Look m_look;
};
