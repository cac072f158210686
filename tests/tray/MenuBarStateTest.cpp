// The tray menu's last-transcription text and where the detached panel opens.
#include "TestSupport.h"

#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"
#include "tray/DetachedPanelFrame.h"
#include "tray/LastTranscriptionText.h"

#include <gtest/gtest.h>

// Exactly sixty characters stay whole, and one more cuts the text to sixty followed by an
// ellipsis; the menu title joins lines with a space.
TEST(LastTranscriptionTextTest, OneLineCutAfterSixtyCharacters)
{
    const QString sixty(60, u'a');
    EXPECT_EQ(LastTranscriptionText::shortened(sixty), sixty);
    EXPECT_EQ(LastTranscriptionText::shortened(sixty + u'b'), sixty + QChar(0x2026));
    EXPECT_EQ(LastTranscriptionText::menuTitle(QStringLiteral("one\ntwo")), QStringLiteral("Last Transcription: one two"));
    // An accented letter written as two code points and an emoji of two UTF-16 units each count
    // as one character.
    const QString accented = QString(59, u'x') + QStringLiteral("e\u0301");
    EXPECT_EQ(LastTranscriptionText::shortened(accented), accented);
    // 59 letters, the emoji and y make 61 characters, so the cut keeps the emoji whole and puts
    // the ellipsis in place of y.
    const QString emoji = QString(59, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + u'y';
    EXPECT_EQ(LastTranscriptionText::shortened(emoji), QString(59, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(0x2026));
}

TEST(DetachedPanelFrameTest, RestoresTheSavedFrameOrFallsBack)
{
    using Kind = DetachedPanelFrame::Placement::Kind;
    const QString positionKey = QLatin1String(UserDefaultsKeys::detachablePanelPosition);
    const QString sizeKey = QLatin1String(UserDefaultsKeys::detachablePanelSize);
    const QList<QRect> screens{QRect(0, 0, 1280, 1024)};
    // Each case stores a position and a size, or nothing for an invalid QVariant, and names the
    // placement that restore must choose. By the table, a value of the wrong type ends in centred,
    // a map missing a key or a missing size ends in initial, and a position off the only screen
    // ends in centred.
    struct Case {
        const char* name;
        QVariant position;
        QVariant size;
        Kind expected;
    };
    const QVariantMap at{{QStringLiteral("x"), 100}, {QStringLiteral("y"), 120}};
    const QVariantMap big{{QStringLiteral("width"), 420}, {QStringLiteral("height"), 530}};
    const Case cases[] = {
        {"nothing saved", {}, {}, Kind::centred},
        {"position not a map", QStringLiteral("garbage"), big, Kind::centred},
        {"position without y", QVariantMap{{QStringLiteral("x"), 1}}, big, Kind::initial},
        {"no size", at, {}, Kind::initial},
        {"size not a map", at, QStringLiteral("garbage"), Kind::centred},
        {"size without height", at, QVariantMap{{QStringLiteral("width"), 1}}, Kind::initial},
        {"off every screen", QVariantMap{{QStringLiteral("x"), 5000}, {QStringLiteral("y"), 5000}}, big, Kind::centred},
        {"saved", at, big, Kind::saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
        // Maps are stored as maps and any other valid value as a string, so a wrong-typed entry
        // reaches restore as a string.
        if (c.position.typeId() == QMetaType::QVariantMap)
            defaults.setMap(positionKey, c.position.toMap());
        else if (c.position.isValid())
            defaults.setString(positionKey, c.position.toString());
        if (c.size.typeId() == QMetaType::QVariantMap)
            defaults.setMap(sizeKey, c.size.toMap());
        else if (c.size.isValid())
            defaults.setString(sizeKey, c.size.toString());
        // Only the saved kind is checked for its frame, which is built from the stored x, y, width
        // and height.
        const DetachedPanelFrame::Placement placement = DetachedPanelFrame(defaults).restore(screens);
        EXPECT_EQ(placement.kind, c.expected);
        if (c.expected == Kind::saved) {
            EXPECT_EQ(placement.frame, QRect(100, 120, 420, 530));
        }
    }

    // Saved on close, read back at the next start.
    testsupport::TempFolder folder;
    {
        // This scope ends the first UserDefaults before the same file is opened again, so the
        // frame and the detached flag come back through the file.
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
        DetachedPanelFrame frame(defaults);
        frame.save(QRect(30, 40, 410, 520));
        frame.setDetached(true);
    }
    UserDefaults reopened(folder.filePath(QStringLiteral("defaults.ini")));
    DetachedPanelFrame frame(reopened);
    EXPECT_TRUE(frame.isDetached());
    EXPECT_EQ(frame.restore(screens).frame, QRect(30, 40, 410, 520));
    // Centring in 1280 by 1024 gives x = (1280 − 400) / 2 = 440 and y = (1024 − 500) / 2 = 262.
    EXPECT_EQ(DetachedPanelFrame::centred(QSize(400, 500), QRect(0, 0, 1280, 1024)), QRect(440, 262, 400, 500));
}
