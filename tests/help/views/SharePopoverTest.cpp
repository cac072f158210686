// The toolbar's share button and its popover on the desktop's real clipboard (the test session's
// X server): the tiles in order, what they put on the clipboard, the status line, the hover mark
// and the button that closes the popover again. Addresses go to a recording double.
#include "TestSupport.h"

#include "help/views/QuillvoiceShareButton.h"
#include "platform/UrlOpener.h"
#include "platform/linux/QtPasteboard.h"
#include "ui/kit/KitLabel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

namespace {

const QString kMessageWithLink = QStringLiteral("Free, private voice typing for Linux.\nhttps://quillvoice.app/");

TEST(SharePopover, TilesFillTheClipboardAndTellWhatHappened)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the private desktop session (scripts/test-session.sh)";
    QtPasteboard pasteboard;
    RecordingUrlOpener opener;
    QWidget window;
    auto* button = new QuillvoiceShareButton(pasteboard, opener, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Share Quillvoice"));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->isShowingShare());
    QuillvoiceSharePopover* popover = button->popover();
    EXPECT_EQ(popover->width(), 340);
    QStringList names;
    for (QAbstractButton* tile : popover->tiles())
        names << tile->text();
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Facebook,X,TikTok,Instagram,LinkedIn,Messenger,Mail,WhatsApp,Copy link"));
    EXPECT_FALSE(popover->statusLabel()->isVisible());

    auto tile = [&](int index) { return popover->tiles().at(index); };
    // TikTok copies the message with the link first.
    pasteboard.setText(QStringLiteral("before"));
    QTest::mouseClick(tile(2), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.text() == kMessageWithLink; }));
    EXPECT_EQ(button->status(), QStringLiteral("Link copied — paste it into TikTok."));
    EXPECT_TRUE(popover->statusLabel()->isVisible());
    EXPECT_EQ(opener.opened.last(), QUrl(QStringLiteral("https://www.tiktok.com/")));

    // Facebook opens its composer and leaves the clipboard and the line alone.
    pasteboard.setText(QStringLiteral("mine"));
    QTest::mouseClick(tile(0), Qt::LeftButton);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("mine"));
    EXPECT_EQ(button->status(), QStringLiteral("Link copied — paste it into TikTok."));

    // A desktop that opens nothing: the failure line names the site; the clipboard keeps the text.
    opener.result = false;
    QTest::mouseClick(tile(3), Qt::LeftButton);
    EXPECT_EQ(button->status(), QStringLiteral("Could not open Instagram. Copy the link and open the site in your browser."));
    EXPECT_EQ(pasteboard.text(), kMessageWithLink);
    opener.result = true;

    QTest::mouseClick(tile(8), Qt::LeftButton);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("https://quillvoice.app/"));
    EXPECT_EQ(popover->statusLabel()->text(), QStringLiteral("Quillvoice link copied."));
    QTest::mouseClick(popover->moreOptions(), Qt::LeftButton);
    EXPECT_EQ(pasteboard.text(), kMessageWithLink);

    // Entering marks only that tile; leaving any tile clears the mark.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(tile(4), &enter);
    EXPECT_EQ(button->hoveredTile(), QStringLiteral("linkedin"));
    QApplication::sendEvent(tile(8), &enter);
    EXPECT_EQ(button->hoveredTile(), QStringLiteral("copy"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tile(4), &leave);
    EXPECT_EQ(button->hoveredTile(), std::nullopt);

    // The button closes the popover and clears the line; opening again starts without one.
    button->click();
    EXPECT_FALSE(button->isShowingShare());
    EXPECT_EQ(button->status(), std::nullopt);
    button->click();
    EXPECT_TRUE(button->isShowingShare());
    EXPECT_FALSE(popover->statusLabel()->isVisible());
    button->click();
}

} // namespace
