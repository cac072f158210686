#pragma once

#include <QAbstractButton>

// A navigation card of a sidebar: an icon tile (34 square) beside a title (14 semibold) and a
// subtitle (12), on a rounded card filled with the primary text colour while selected. It is a
// checkable button: checked means selected; screen readers hear a page tab that is selected or
// not. Put the cards of one list in an exclusive QButtonGroup, so that one stays selected.
class LoftSidebarCard : public QAbstractButton {
    Q_OBJECT
public:
    LoftSidebarCard(const QString& title, const QString& subtitle, const QString& symbol, QWidget* parent = nullptr);

    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }
    QString subtitle() const { return m_subtitle; }
    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_subtitle;
    QString m_symbol;
};
