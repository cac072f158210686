#pragma once

#include <QDialog>

class StyledButton;

// The small sheet that confirms the deletion of one task: a title, the warning, "Cancel"
// (Escape) and the delete button (Return), on the menu material under a light or dark tint. The
// board's sheet is 300 by 200; the editor's is 360 by 220 with a close button and two rules.
// accept() means delete. Window-modal; open it with open().
class TaskDeleteSheet : public QDialog {
    Q_OBJECT
public:
    enum class Kind { board, editor };

    TaskDeleteSheet(Kind kind, QWidget* parent);

    StyledButton* cancelButton() const { return m_cancel; }
    StyledButton* deleteButton() const { return m_delete; }

    static QString message() { return QStringLiteral("Are you sure you want to delete this task? This action cannot be undone."); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_backdrop;
    StyledButton* m_cancel;
    StyledButton* m_delete;
};
