#pragma once

#include <QFrame>

class MainView;

// The tray icon's popover: a frameless pop-up holding the quick controls, placed next to the
// tray icon. Like every pop-up it closes on a click anywhere outside it.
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

signals:
    void hidden();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    MainView* m_content;
};
