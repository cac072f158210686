#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QUuid>

// The rows of a list page (the Dictionary's words, the Replacements' rules) drawn by one item
// view, however many there are: a search or a change costs the rows on screen, not one widget
// per row. A row is one or two texts and a delete button ("trash", 13 in the secondary text
// colour, in a 30 by 30 frame): one text lies with the button in a single outlined card; two lie
// each in an outlined card, the arrow "→" between them and the button after them, sharing the
// free width equally. A text shows on one line, cut at the end, with the whole text as hover help.
// Rows are 54 high and 8 apart.
//
// The view does not scroll itself: it is as tall as its rows and lies in the page's scrolling
// column, which follows the keyboard. Up and Down move along the rows; Space or Return presses
// the delete button of the current one. Screen readers see a list whose items are named by their
// texts, each with its delete button, which can be pressed.
class WordListRows : public QListView {
    Q_OBJECT
public:
    struct Row {
        QUuid id;
        QStringList texts;
        // The delete button's name ("Delete dash dash").
        QString deleteName;
        bool operator==(const Row& other) const = default;
    };

    static constexpr int rowHeight = 54;
    static constexpr int rowGap = 8;

    explicit WordListRows(const QString& accessibleName, QWidget* parent = nullptr);

    // The rows shown, in order; the height follows.
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const;
    // Where a row's delete button and its texts lie, in viewport coordinates.
    QRect deleteButtonRect(int row) const;
    QRect textRect(int row, int text) const;
    // What clicking the delete button of a row does: asks for its deletion, once the event that
    // pressed it is over.
    void pressDelete(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void deleteRequested(const QUuid& id);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class WordListRowDelegate;
    class Model;

    int rowAtDeleteButton(const QPoint& point) const;
    int contentHeight() const;
    // Brings the current row into the page's view.
    void revealCurrent();

    Model* m_model;
    // The row whose delete button the mouse holds down; -1 when none.
    int m_pressed = -1;
};
