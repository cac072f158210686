#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class UserDefaults;

// Where the tray's detached panel opens, and whether it was open when the application quit. The
// frame is kept when the panel closes, as two small maps in the user defaults:
// `DetachablePanelPosition` {"x", "y"} and `DetachablePanelSize` {"width", "height"}.
class DetachedPanelFrame {
public:
    static constexpr QSize initialSize{400, 500};

    struct Placement {
        enum class Kind {
            // Centred in the main screen's available area.
            centred,
            // Left at the panel's first frame: origin (0, 0), initialSize.
            initial,
            // The saved frame, which still touches a screen.
            saved,
        };
        Kind kind = Kind::centred;
        QRect frame;
    };

    explicit DetachedPanelFrame(UserDefaults& defaults);

    // Nothing saved or a saved value that is not a map: centred. A position without x or y, or no
    // size at all: initial. A size that is not a map: centred; without width or height: initial.
    // A saved frame that touches none of `screens`: centred.
    Placement restore(const QList<QRect>& screens) const;
    void save(const QRect& frame);

    bool isDetached() const;
    void setDetached(bool detached);

    // A frame of `size` centred in `available`.
    static QRect centred(const QSize& size, const QRect& available);

private:
    UserDefaults& m_defaults;
};
