#pragma once

#include <QWidget>

class KitLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TagSymbolButton;

// What the Dictionary and Replacements pages share: the scrolling column (24 around and between
// its parts) over the window's own background and the search row in its outlined card (their
// rows are WordListRows).
// The page's confirmation message: its text at 14 in the primary colour, padded 12, on clear
// glass in a rounded rectangle with a soft shadow, centred 40 above the bottom of the page it
// lies over. Shown only while the page's model asks for it.
class PageToast : public QWidget {
    Q_OBJECT
public:
    PageToast(qreal radius, QWidget* page);

    void setMessage(bool shown, const QString& text);
    KitLabel* label() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    qreal m_radius;
    KitLabel* m_label;
};

namespace WordListPage {

// Lays a scroll area over `page` and answers the column inside it.
QVBoxLayout* scrollingColumn(QWidget* page, const QString& name);

struct SearchRow {
    QWidget* card;
    QLineEdit* field;
    TagSymbolButton* clear;
};
// The magnifying glass, a plain field with `placeholder` (no spelling correction), and a clear
// button shown only while the field holds text.
SearchRow searchRow(const QString& name, const QString& placeholder, int symbolSize, int spacing, QWidget* parent);

// A centred message with 40 above and below.
KitLabel* message(const QString& text, QWidget* parent);

} // namespace WordListPage
