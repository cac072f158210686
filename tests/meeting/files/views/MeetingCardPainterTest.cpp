/*
 * Checks that meetingcard::paint, given a size and a device pixel ratio, gives the same pixels as
 * meetingcard::draw filling the same rectangle. The test covers every mix of four looks, four
 * sizes and ratios 1 and 2, and allows a per-channel difference of at most 2.
 */
#include "meeting/files/views/MeetingCardPainter.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

QImage canvas(const QSize& size, qreal ratio)
{
    // The image has ratio times as many physical pixels as the logical size. With the device pixel
    // ratio set, painters keep working in logical coordinates, and the transparent fill gives both
    // images the same starting pixels.
    QImage image(QSize(int(size.width() * ratio), int(size.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    // Compares raw premultiplied values channel by channel, walking only the first image's size,
    // so both images must be the same size.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(left[x]) - qRed(right[x])), std::abs(qGreen(left[x]) - qGreen(right[x])),
                                std::abs(qBlue(left[x]) - qBlue(right[x])), std::abs(qAlpha(left[x]) - qAlpha(right[x]))});
        }
    }
    return largest;
}

} // namespace

TEST(MeetingCardPainterTest, ACardPutTogetherFromSlicesHasThePixelsOfOneDrawnWhole)
{
    const MeetingCardLook looks[] = {
        {10, QColor(250, 250, 252), QColor(0, 0, 0, 20), QColor(0, 0, 0, 30), QColor(120, 120, 130)}, // a selected point card
        {22, QColor(255, 255, 255, 200), QColor(), QColor(0, 0, 0, 25), QColor()},                     // the guidance panel
        {14, QColor(30, 30, 34, 140), QColor(), QColor(255, 255, 255, 40), QColor()},                  // an outlined card in dark
        {2.5, QColor(Qt::white), QColor(), QColor(Qt::black), QColor()},
    };
    // The sizes include a small square, odd sizes and a large card, so the drawing is checked at
    // many scales.
    const QSize sizes[] = {{30, 30}, {61, 29}, {200, 56}, {900, 600}};
    for (const qreal ratio : {1.0, 2.0}) {
        for (const MeetingCardLook& look : looks) {
            for (const QSize& size : sizes) {
                QImage sliced = canvas(size, ratio);
                {
                    QPainter painter(&sliced);
                    meetingcard::paint(painter, size, ratio, look);
                }
                QImage whole = canvas(size, ratio);
                {
                    QPainter painter(&whole);
                    meetingcard::draw(painter, QRectF(QPointF(), QSizeF(size)), look);
                }
                // The rasteriser rounds a large shape's edge a shade differently: at most 2 of 255.
                EXPECT_LE(largestDifference(sliced, whole), 2) << "ratio " << ratio << ", radius " << look.radius << ", " << size.width() << "x"
                                                               << size.height();
            }
        }
    }
}
