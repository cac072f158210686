#pragma once

#include <QToolButton>

// A tool button that shows a symbol tinted in the primary text colour of its appearance (and
// re-tints when the appearance changes). Give it an accessible name when it has no text.
class SymbolToolButton : public QToolButton {
    Q_OBJECT
public:
    SymbolToolButton(const QString& symbol, const QString& accessibleName, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retint();

    QString m_symbol;
};
