// The share popover offscreen: it stays wholly on the screen wherever the window puts the button,
// and its header shows an icon drawn on the accent where the application has none of its own.
#include "TestSupport.h"

#include "help/views/QuillvoiceShareButton.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/UrlOpener.h"
#include "ui/AppAccentColor.h"
#include "ui/kit/KitAppearance.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace {

TEST(SharePopoverPlacement, StaysOnTheScreenBesideEveryEdge)
{
    InMemoryPasteboard pasteboard;
    RecordingUrlOpener opener;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* where;
        QPoint buttonCorner; // the button's top left corner on the screen
    } cases[] = {
        {"right edge", QPoint(screen.right() - 60, screen.top() + 40)},
        {"left edge", QPoint(screen.left() + 2, screen.top() + 40)},
        {"bottom right corner", QPoint(screen.right() - 60, screen.bottom() - 40)},
    };
    for (const auto& c : cases) {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.setGeometry(QRect(c.buttonCorner, QSize(60, 30)));
        auto* button = new QuillvoiceShareButton(pasteboard, opener, &window);
        button->setGeometry(0, 0, 60, 28);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << c.where;
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->isShowingShare()) << c.where;
        const QRect popover = button->popover()->frameGeometry();
        EXPECT_TRUE(screen.contains(popover)) << c.where << ": " << popover.x() << "," << popover.y() << " " << popover.width() << "x"
                                              << popover.height() << " on " << screen.width() << "x" << screen.height();
        // Where the screen has the room above or below, it does not cover the button.
        const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (anchor.top() - screen.top() > popover.height() + 6 || screen.bottom() - anchor.bottom() > popover.height() + 6) {
            EXPECT_FALSE(popover.intersects(anchor)) << c.where;
        }
        button->popover()->hide();
    }
}

TEST(SharePopoverPlacement, HeaderShowsTheApplicationsIconOnTheAccent)
{
    ASSERT_TRUE(QGuiApplication::windowIcon().isNull());
    InMemoryPasteboard pasteboard;
    RecordingUrlOpener opener;
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget window;
        KitAppearance::apply(&window, appearance);
        auto* button = new QuillvoiceShareButton(pasteboard, opener, &window);
        window.show();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->isShowingShare());
        QWidget* icon = button->popover()->icon();
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(44, 44));
        const QImage picture = icon->grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        const auto at = [&](int x, int y) { return picture.pixelColor(qRound(x * scale), qRound(y * scale)).rgb(); };
        // Filled with the accent from edge to edge (inside its rounded corners), with the symbol
        // drawn over the middle.
        const QColor accent = AppAccentColor::provide(appearance);
        EXPECT_EQ(at(3, 22), accent.rgb());
        EXPECT_EQ(at(22, 3), accent.rgb());
        int symbol = 0;
        for (int y = 12; y < 32; ++y) {
            for (int x = 12; x < 32; ++x)
                symbol += at(x, y) != accent.rgb() ? 1 : 0;
        }
        EXPECT_GT(symbol, 20);
        button->popover()->hide();
    }
}

} // namespace
