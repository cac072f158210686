#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The rules that keep the main window where the user left it and on a visible screen. Frames are
// in the desktop's coordinates (origin at the top left, y growing downwards); screens are given
// by their available areas (the screen minus panels), the main screen first.
namespace MainWindowPlacement {

inline constexpr char mainWindowIdentifier[] = "QuillvoiceMainWindow";
inline constexpr QSize compactSize{1020, 640};
inline constexpr QSize mainSize{1088, 699};
inline constexpr QSize mainMinimumSize{820, 560};
inline constexpr QSize mainMaximumSize{1600, 1200};

// A window is the main window when its name says so, or when its width is within 20 of the
// compact or the main width.
bool isMainWindow(const QWidget* window);

// Visible when at least 75 % of its area lies on one screen; an empty rectangle never is.
bool isFrameVisible(const QRect& frame, const QList<QRect>& screens);

// Moves (and when it is larger, shrinks) `frame` into the screen that holds its largest part, or
// into the main screen when it lies on none. `screens` may be empty (then it is unchanged).
QRect constrainFrameToScreen(const QRect& frame, const QList<QRect>& screens);

// The centre of the main screen's available area for a window of `size`.
QRect centredFrame(const QSize& size, const QList<QRect>& screens);

// Where a saved frame puts a window of `size`: at its origin when that candidate is visible
// (constrained to its screen), else centred on the main screen.
QRect restoredFrame(const QString& savedFrameText, const QSize& size, const QList<QRect>& screens);

// The stored texts: "{{x, y}, {w, h}}" and "{x, y}". A text that does not parse reads as the
// zero rectangle.
QString frameText(const QRect& frame);
QString pointText(const QPoint& point);
QRect frameFromText(const QString& text);

// The available areas of the desktop's screens, the primary screen first.
QList<QRect> screenAreas();

} // namespace MainWindowPlacement
