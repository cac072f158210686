#pragma once

#include <QAbstractButton>

// An icon-only round button of a fixed diameter on clear (not interactive) glass. Give it an
// accessible name: it has no visible text.
class GlassCircleButton : public QAbstractButton {
    Q_OBJECT
public:
    GlassCircleButton(const QString& symbol, int diameter, const QString& accessibleName, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};
