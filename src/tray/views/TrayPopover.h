#pragma once

#include <QElapsedTimer>
#include <QFrame>

class MainView;

// The tray icon's popover: a frameless pop-up holding the quick controls, placed next to the
// tray icon. Like every pop-up it closes on a click anywhere outside it, and on Escape.
class TrayPopover : public QFrame {
    Q_OBJECT

public:
    explicit TrayPopover(MainView* content, QWidget* parent = nullptr);

    MainView* content() const { return m_content; }

    // Shows the popover under `anchor` (the tray icon's area on screen), or above it when the
    // icon sits at the bottom of the screen; kept inside the screen's available area. An empty
    // anchor places it at the mouse pointer.
    void showAt(const QRect& anchor);

    // Where showAt() puts a popover of `size` for `anchor` on a screen with `available` area.
    static QPoint placement(const QSize& size, const QRect& anchor, const QRect& available);

    // Whether the popover closed an instant ago because another window took activation: the
    // tray icon's own click then should not open it again.
    bool closedMomentsAgo() const;

signals:
    void hidden();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    MainView* m_content;
    QElapsedTimer m_deactivatedAt;
};
