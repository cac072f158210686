// The shared recording state and the indicator's state.
#include "TestSupport.h"

#include "capture/UnifiedRecordingCoordinator.h"
#include "capture/UnifiedRecordingIndicatorState.h"

#include <gtest/gtest.h>

using Mode = UnifiedRecordingCoordinator::TranscriptionMode;

// Both setters are queued to the main thread, so nothing changes until events are processed, and
// then they apply in the order they were called.
TEST(RecordingStateTest, TheCoordinatorAppliesItsSettersLaterInCallOrder)
{
    UnifiedRecordingCoordinator coordinator;
    EXPECT_FALSE(coordinator.isRecording());
    EXPECT_FALSE(coordinator.isProcessing());
    EXPECT_EQ(coordinator.transcriptionMode(), Mode::cloud);

    QStringList published;
    QObject::connect(&coordinator, &UnifiedRecordingCoordinator::isRecordingChanged,
                     [&](bool value) { published.append(QStringLiteral("recording=%1").arg(value)); });
    QObject::connect(&coordinator, &UnifiedRecordingCoordinator::isProcessingChanged,
                     [&](bool value) { published.append(QStringLiteral("processing=%1").arg(value)); });
    QObject::connect(&coordinator, &UnifiedRecordingCoordinator::transcriptionModeChanged,
                     [&](Mode mode) { published.append(mode == Mode::local ? QStringLiteral("local") : QStringLiteral("cloud")); });

    // The second setter's mode, cloud, is applied last and overrides the local mode from the
    // first, which is why the mode reads cloud afterwards.
    coordinator.setRecording(true, Mode::local);
    coordinator.setProcessing(false, Mode::cloud);
    EXPECT_FALSE(coordinator.isRecording()); // not yet: the change comes on the main thread
    testsupport::processEvents();

    EXPECT_TRUE(coordinator.isRecording());
    EXPECT_FALSE(coordinator.isProcessing());
    EXPECT_EQ(coordinator.transcriptionMode(), Mode::cloud);
    // Each setter publishes its flag and then its mode. processing=0 is expected even though
    // processing was already false, so the coordinator publishes a setter's values whether or not
    // they changed.
    EXPECT_EQ(published, (QStringList{QStringLiteral("recording=1"), QStringLiteral("local"), QStringLiteral("processing=0"),
                                      QStringLiteral("cloud")}));
}

TEST(RecordingStateTest, TheIndicatorStateLeavesHoveringAlone)
{
    UnifiedRecordingIndicatorState state;
    EXPECT_FALSE(state.isRecording());
    EXPECT_FALSE(state.isProcessing());
    EXPECT_EQ(state.transcriptionMode(), Mode::cloud);
    EXPECT_FALSE(state.isHovering());

    int hoverChanges = 0;
    QObject::connect(&state, &UnifiedRecordingIndicatorState::isHoveringChanged, [&] { ++hoverChanges; });
    // Setting the same hover value twice gives one change signal, so hoverChanges counts 1.
    state.setHovering(true);
    state.setHovering(true);
    // update takes recording, processing and mode but no hover value, so hovering stays true
    // through both updates.
    state.update(true, false, Mode::local);
    EXPECT_TRUE(state.isRecording());
    EXPECT_EQ(state.transcriptionMode(), Mode::local);
    EXPECT_TRUE(state.isHovering());
    EXPECT_EQ(hoverChanges, 1);
    state.update(false, true, Mode::local);
    EXPECT_TRUE(state.isProcessing());
    EXPECT_TRUE(state.isHovering());
}
