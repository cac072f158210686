#include "MeetingFilesFixture.h"

#include "meeting/files/MeetingFilePlayer.h"
#include "platform/linux/QtAudioPlayer.h"

#include <gtest/gtest.h>

namespace {

// A passage of a real recording played into the session's sound server: the playhead moves on
// from the passage start and the player pauses itself at the passage end.
TEST(MeetingFilePlayerDesktopTest, APassagePlaysAndPausesAtItsEnd)
{
    MeetingFilesFixture fixture;
    fixture.openRecordedMeeting();
    QtAudioPlayerFactory players;
    MeetingFilePlayer player(players);
    player.play(fixture.recordingPath(), QStringLiteral("passage"), 0.5, 1.0);
    ASSERT_FALSE(player.error().has_value()) << player.error()->toStdString();
    ASSERT_TRUE(player.isPlaying());
    ASSERT_TRUE(testsupport::waitUntil([&] { return player.position() > 0.5; }, 10000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !player.isPlaying(); }, 10000)) << player.position();
    EXPECT_FALSE(player.error().has_value());
    EXPECT_EQ(player.position(), 1.0);
    EXPECT_EQ(player.activeID(), QStringLiteral("passage"));
}

} // namespace
