#pragma once

#include <QAbstractButton>

class ProgressSpinner;

// A full-width button of the settings pages: a symbol and a text centred on a rounded rectangle
// of radius 8, either outlined (a 1.5-pixel accent border, accent text) or filled (the accent
// with black text in the dark appearance and white in the light one). While busy a small spinner
// stands in for the symbol; set the text first, as setBusy() places the spinner by it.
class AccentSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { outlined, filled };

    AccentSymbolButton(const QString& symbol, const QString& text, const QFont& font, Look look, int verticalPadding,
                       QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF symbolRect() const;

    QString m_symbol;
    Look m_look;
    int m_verticalPadding;
    bool m_busy = false;
    ProgressSpinner* m_spinner;
};
