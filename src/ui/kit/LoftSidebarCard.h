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

    // For a list of names the user chose, in a column of a fixed width: a title or subtitle longer
    // than the card is cut with an ellipsis, and the card's tooltip then reads both whole. Off by
    // default: the cards of a navigation sidebar keep the width their texts need.
    void setElidesTexts(bool elides);
    bool elidesTexts() const { return m_elides; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal textWidth() const;
    void updateToolTip();

    bool m_elides = false;
    QString m_subtitle;
    QString m_symbol;
};
