#pragma once

#include <QWidget>

class QHBoxLayout;
class QLineEdit;

// The outlined card of fields, editors, search bars and tab strips: the content padded by
// `padding` on a rounded rectangle of the window base at 55 % with a 1-pixel hairline inside its
// edge. Add the content to contentLayout() (a row).
//
// formTextField() is the text-field look built on it: a frameless line edit at 14 px in the
// primary text colour inside a card of radius 14 and padding 12.
//
//     auto* card = OutlinedCard::formTextField(new QLineEdit, this);
class OutlinedCard : public QWidget {
    Q_OBJECT
public:
    OutlinedCard(qreal cornerRadius, int padding, QWidget* parent = nullptr);

    QHBoxLayout* contentLayout() const { return m_layout; }

    // Puts `field` into a new card with the form text-field look; the card owns the field.
    static OutlinedCard* formTextField(QLineEdit* field, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    QHBoxLayout* m_layout;
};
