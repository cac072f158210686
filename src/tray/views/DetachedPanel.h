#pragma once

#include <QWidget>

class MainView;

// The quick controls in a window of their own that floats above the other windows: a tool
// window the user moves and resizes. Closing it hands back its frame.
class DetachedPanel : public QWidget {
    Q_OBJECT

public:
    explicit DetachedPanel(MainView* content, QWidget* parent = nullptr);

    MainView* content() const { return m_content; }

signals:
    // The panel's frame (its content area on screen) as it closes.
    void closing(const QRect& frame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    MainView* m_content;
};
