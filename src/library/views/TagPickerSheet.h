#pragma once

#include <QDialog>

class QGridLayout;

// The frame the symbol and colour pickers share: a header band with the title and a close
// button over a scrolling grid of `columns` equal columns, 8 apart with 16 around, each band on
// the sheets' backdrop. Window-modal over the editor; a choice or the close button closes it.
class TagPickerSheet : public QDialog {
    Q_OBJECT
public:
    TagPickerSheet(const QString& name, const QString& title, int columns, QSize card, int padding, QWidget* parent);

protected:
    QGridLayout* grid() const { return m_grid; }
    int columns() const { return m_columns; }
    void paintEvent(QPaintEvent* event) override;

private:
    QGridLayout* m_grid;
    int m_columns;
};
