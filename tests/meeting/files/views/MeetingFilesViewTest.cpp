#include "MeetingFilesFixture.h"
#include "ScreenRender.h"

#include "meeting/files/MeetingFilePlayer.h"
#include "meeting/files/views/MeetingFilesView.h"
#include "platform/InMemoryAudioPlayer.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/SymbolToolButton.h"

#include <QComboBox>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

class MeetingFilesViewTest : public ::testing::Test, protected MeetingFilesFixture {
protected:
    std::unique_ptr<MeetingFilesView> makeView()
    {
        auto view = std::make_unique<MeetingFilesView>(*controller, players);
        view->resize(820, 600);
        view->show();
        testsupport::processEvents();
        return view;
    }
    InMemoryAudioPlayer& audio() { return *players.players().last(); }

    InMemoryAudioPlayerFactory players;
};

TEST_F(MeetingFilesViewTest, AnEmptyMeetingOffersNothingToDownload)
{
    MeetingSession meeting = plannedMeeting();
    meeting.cloudGuidanceEnabled = true;
    open(meeting);
    auto view = makeView();
    EXPECT_FALSE(view->downloadAllButton()->isEnabled());
    EXPECT_FALSE(view->downloadTranscriptButton()->isEnabled());
    EXPECT_FALSE(view->downloadNotesButton()->isEnabled());
    EXPECT_FALSE(view->createNotesButton()->isEnabled());
    EXPECT_FALSE(view->rebuildButton()->isEnabled());
    EXPECT_TRUE(view->emptyNote()->isVisible());
    EXPECT_EQ(view->emptyNote()->text(),
              QStringLiteral("No transcript yet. Stop recording to create it, or use Rebuild transcript to retry saved audio."));
    EXPECT_FALSE(view->playerPanel()->isVisible());
    EXPECT_EQ(MeetingFilesView::recordingPickerLabel(1, QStringLiteral("teams-2.wav")), QStringLiteral("Recording 2 · System audio"));
}

TEST_F(MeetingFilesViewTest, PassagesPlayPauseSeekAndStopWhenTheTabIsLeft)
{
    openRecordedMeeting();
    auto view = makeView();
    EXPECT_TRUE(view->downloadAllButton()->isEnabled());
    EXPECT_FALSE(view->createNotesButton()->isEnabled()); // the meeting's AI is off
    ASSERT_EQ(view->visibleSegments().size(), 2);
    EXPECT_EQ(view->visibleSegments()[0].id, older.id); // by start time
    EXPECT_FALSE(view->listenButtons().value(older.id)->isEnabled());
    SymbolToolButton* listen = view->listenButtons().value(linked.id);
    ASSERT_TRUE(listen && listen->isEnabled());

    listen->click();
    MeetingFilePlayer& player = view->player();
    EXPECT_EQ(player.activeID(), linked.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.startTime(), 0.5); // file positions, not meeting times
    EXPECT_EQ(player.duration(), 1.0);
    EXPECT_EQ(audio().position(), 0.5);
    EXPECT_TRUE(view->playerPanel()->isVisible());
    EXPECT_EQ(listen->symbol(), QStringLiteral("pause.fill"));

    // Toggle, then the passage end pauses it; play again starts it over.
    listen->click();
    EXPECT_FALSE(player.isPlaying());
    listen->click();
    EXPECT_TRUE(player.isPlaying());
    audio().advanceTo(1.02);
    player.tick();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.position(), 1.0);
    listen->click();
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(audio().position(), 0.5);

    // Seeks stay inside the range.
    player.seek(0.1);
    EXPECT_EQ(player.position(), 0.5);
    player.seek(9);
    EXPECT_EQ(player.position(), 1.0);
    EXPECT_EQ(view->positionSlider()->maximum(), 1000);

    // Leaving the tab ends playback; coming back shows no player.
    view->hide();
    EXPECT_FALSE(player.activeID().has_value());
    view->show();
    testsupport::processEvents();
    EXPECT_FALSE(view->playerPanel()->isVisible());
}

TEST_F(MeetingFilesViewTest, PlayerRangesAndFailures)
{
    openRecordedMeeting();
    MeetingFilePlayer player(players);
    // A passage that ends beyond the file plays to the file's end.
    player.play(recordingPath(), QStringLiteral("A"), 1.5, 30);
    EXPECT_EQ(player.duration(), 2.0);
    // An empty range: the slider still covers a tenth of a second.
    auto view = makeView();
    view->player().play(recordingPath(), QStringLiteral("B"), 0.5, 0.5);
    EXPECT_EQ(view->positionSlider()->minimum(), 500);
    EXPECT_EQ(view->positionSlider()->maximum(), 600);

    struct Case {
        QString path;
        double start;
        QString error;
    };
    const Case cases[] = {
        {recordingPath(), 2.0, QStringLiteral("This passage is outside the saved recording.")},
        {recordingPath(), -1, QStringLiteral("This passage is outside the saved recording.")},
        {recordingPath(), std::nan(""), QStringLiteral("This passage is outside the saved recording.")},
        {controller->meetingFolder() + QStringLiteral("/recording-timeline.json"), 0, QStringLiteral("The saved recording could not be read.")},
    };
    for (const Case& c : cases) {
        player.play(c.path, QStringLiteral("C"), c.start, std::nullopt);
        EXPECT_EQ(player.error(), c.error) << c.start;
        EXPECT_FALSE(player.activeID().has_value());
        EXPECT_FALSE(player.isPlaying());
    }

    // A recording missing from the folder is the controller's warning; the player stays as it was.
    QFile::remove(recordingPath());
    view->selectRecording(QStringLiteral("rec-1.wav"));
    view->playRecordingButton()->click();
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("The original recording is not available in this meeting folder."));
    EXPECT_EQ(view->player().activeID(), QStringLiteral("B"));
}

TEST_F(MeetingFilesViewTest, RecordingFilterAndTheSmallWindow)
{
    openRecordedMeeting();
    edit([](MeetingSession& s) {
        s.recordingFiles.append(QStringLiteral("teams-2.wav"));
        s.finalDocument = QStringLiteral("# Notes");
    });
    auto view = makeView();
    ASSERT_EQ(view->recordingPicker()->count(), 3);
    EXPECT_EQ(view->recordingPicker()->itemText(2), QStringLiteral("Recording 2 · System audio"));
    view->selectRecording(QStringLiteral("teams-2.wav"));
    EXPECT_EQ(view->emptyNote()->text(),
              QStringLiteral("This recording has no linked transcript yet. Rebuild the transcript to link its passages."));
    EXPECT_FALSE(view->recordingTranscriptButton()->isEnabled());
    view->selectRecording(QStringLiteral("rec-1.wav"));
    ASSERT_EQ(view->visibleSegments().size(), 1);
    view->selectRecording(std::nullopt);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        KitAppearance::apply(view.get(), appearance);
        testsupport::processEvents();
        EXPECT_TRUE(screenrender::savePng(view.get(), QStringLiteral("transcripts-tab-%1.png").arg(appearance == Appearance::dark ? "dark" : "light"),
                                          2.0));
    }
    EXPECT_EQ(screenrender::clippedTexts(view.get()), QStringList());
}

} // namespace
