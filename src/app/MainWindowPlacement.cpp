/*
 * Window-placement rules over plain rectangles, plus two readers of the live desktop: isMainWindow
 * and screenAreas. restoredFrame combines the rest. It parses a saved "{{x, y}, {w, h}}" text,
 * keeps only the saved origin with the current size, and checks that at least 75 % of that frame
 * lies on one screen. A frame that passes is pushed fully onto its screen; one that fails is
 * centred on the first screen in the list.
 */
#include "app/MainWindowPlacement.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace MainWindowPlacement {

namespace {

qint64 area(const QRect& rect)
{
    // 64-bit, so large screens cannot overflow int. An empty rectangle (zero or negative size) has
    // area 0.
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

qint64 overlap(const QRect& a, const QRect& b)
{
    return area(a.intersected(b));
}

} // namespace

bool isMainWindow(const QWidget* window)
{
    if (!window)
        return false;
    if (window->objectName() == QLatin1String(mainWindowIdentifier))
        return true;
    const int width = window->frameGeometry().width();
    // frameGeometry includes the window frame. Example: a width of 1030 matches compact (|1030 −
    // 1020| = 10 < 20); 1040 matches neither (the differences are 20 and 48).
    return std::abs(width - compactSize.width()) < 20 || std::abs(width - mainSize.width()) < 20;
}

bool isFrameVisible(const QRect& frame, const QList<QRect>& screens)
{
    const qint64 total = area(frame);
    if (total == 0)
        return false;
    for (const QRect& screen : screens) {
        // One screen must hold 75 % by itself. Example: a 1000×600 frame with 450 000 px on one
        // screen passes, but a 60/40 split across two screens fails although it is fully on
        // screens.
        if (double(overlap(screen, frame)) / double(total) >= 0.75)
            return true;
    }
    return false;
}

QRect constrainFrameToScreen(const QRect& frame, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return frame;
    // The target starts as the first screen and is replaced only by a strictly larger overlap.
    // Ties keep the earlier screen, and a frame on no screen goes to the first.
    QRect target = screens.first();
    qint64 best = 0;
    for (const QRect& screen : screens) {
        const qint64 shared = overlap(screen, frame);
        if (shared > best) {
            best = shared;
            target = screen;
        }
    }
    int width = frame.width();
    int height = frame.height();
    // Only an oversized side shrinks, to 40 less than the screen: 2000 wide on a 1920-wide screen
    // becomes 1880. A frame exactly as wide as the screen keeps its width.
    if (width > target.width())
        width = target.width() - 40;
    if (height > target.height())
        height = target.height() - 40;
    int x = frame.x();
    int y = frame.y();
    const int right = target.x() + target.width();
    const int bottom = target.y() + target.height();
    // The far edge is fixed first and the near edge last, so the top left corner stays on the
    // screen.
    if (x + width > right)
        x = right - width;
    if (x < target.x())
        x = target.x();
    if (y + height > bottom)
        y = bottom - height;
    if (y < target.y())
        y = target.y();
    return QRect(x, y, width, height);
}

QRect centredFrame(const QSize& size, const QList<QRect>& screens)
{
    const QRect screen = screens.isEmpty() ? QRect() : screens.first();
    // Example: screen (0, 0, 1920×1080), size 1020×640 → x = 450, y = 220.
    const int x = screen.x() + int(std::floor((screen.width() - size.width()) * 0.5));
    const int y = screen.y() + int(std::floor((screen.height() - size.height()) * 0.5));
    return QRect(QPoint(x, y), size);
}

QRect restoredFrame(const QString& savedFrameText, const QSize& size, const QList<QRect>& screens)
{
    if (savedFrameText.isEmpty())
        return centredFrame(size, screens);
    // The saved size is ignored; only its origin is combined with the current `size`.
    const QRect candidate(frameFromText(savedFrameText).topLeft(), size);
    if (isFrameVisible(candidate, screens))
        return constrainFrameToScreen(candidate, screens);
    return centredFrame(size, screens);
}

QString frameText(const QRect& frame)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

QString pointText(const QPoint& point)
{
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

QRect frameFromText(const QString& text)
{
    // Matches signed integers, decimals and exponents, and takes the first four. "{{12, 34},
    // {1020, 640}}" gives 12, 34, 1020, 640; extra numbers are ignored.
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> values;
    auto matches = number.globalMatch(text);
    while (matches.hasNext() && values.size() < 4)
        values.append(matches.next().captured(0).toDouble());
    // Missing numbers read as 0, like the platform's own reading of such texts.
    while (values.size() < 4)
        values.append(0);
    for (double value : values) {
        // A value beyond ±1e6, or not finite, makes the whole text read as the empty QRect().
        if (!std::isfinite(value) || std::abs(value) > 1e6)
            return QRect();
    }
    // lround rounds halves away from zero: 12.5 → 13 and −12.5 → −13.
    return QRect(int(std::lround(values[0])), int(std::lround(values[1])), int(std::lround(values[2])), int(std::lround(values[3])));
}

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    // The primary screen comes first, as centredFrame and constrainFrameToScreen expect. Without a
    // primary screen the list holds only the others.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (screen != primary)
            areas.append(screen->availableGeometry());
    }
    return areas;
}

} // namespace MainWindowPlacement
