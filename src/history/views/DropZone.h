#pragma once

#include <QUrl>
#include <QWidget>

class KitLabel;
class LoftPillButton;
class SymbolTile;

// The import page's drop target: a dashed rounded border around an arrow, the invitation to drop
// a file and the "Choose File" button. While a drag hovers the border turns solid. Only file
// addresses are taken; of several files the first is used. It takes nothing while disabled.
class DropZone : public QWidget {
    Q_OBJECT

public:
    explicit DropZone(QWidget* parent = nullptr);

    LoftPillButton& chooseFileButton() const { return *m_choose; }
    bool isDragging() const { return m_dragging; }
    void setDropEnabled(bool enabled);

signals:
    void draggingChanged(bool dragging);
    void fileDropped(const QUrl& url);
    void chooseFileRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setDragging(bool dragging);
    void applyLook();

    SymbolTile* m_arrow;
    KitLabel* m_title;
    KitLabel* m_or;
    LoftPillButton* m_choose;
    bool m_dragging = false;
    bool m_dropEnabled = true;
};
