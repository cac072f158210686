/*
 * Tests SettingsManager over a UserDefaults file in a temporary folder. A fresh manager reports
 * the registered defaults while storing nothing, and setters write through to the file. Values are
 * read when a manager is constructed, so only managers created after a write see it. A stored
 * value of the wrong type reads as the default.
 */
#include "TestSupport.h"

#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "names/UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using testsupport::TempFolder;

TEST(SettingsManager, FirstLaunchHoldsTheRegisteredDefaults)
{
    TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("d.ini")));
    SettingsManager settings(defaults);
    EXPECT_TRUE(settings.autoStart());
    EXPECT_TRUE(settings.autoReturn());
    EXPECT_TRUE(settings.apiKey().isEmpty());
    EXPECT_TRUE(settings.showKeyboardShortcuts());
    EXPECT_TRUE(settings.copyToClipboard());
    EXPECT_TRUE(settings.verbatimMode());
    EXPECT_FALSE(settings.streamingMode());
    EXPECT_FALSE(settings.microphonePermissionChecked());
    EXPECT_FALSE(settings.accessibilityPermissionChecked());
    EXPECT_DOUBLE_EQ(settings.minimumRecordingDuration(), 0.5);
    // The registered default is visible through UserDefaults itself, not only through the
    // manager's getters.
    EXPECT_TRUE(defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::developmentModeEnabled)));
    // Nothing is written at creation.
    EXPECT_FALSE(defaults.hasStoredValue(QString::fromLatin1(UserDefaultsKeys::autoStartEnabled)));
}

TEST(SettingsManager, WriteBacksReachLaterInstancesOnly)
{
    TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("d.ini")));
    // A text stored under a Boolean key: the manager falls back to the default true rather than
    // reading it as false.
    defaults.setString(QString::fromLatin1(UserDefaultsKeys::copyToClipboardEnabled), QStringLiteral("sometimes"));
    SettingsManager earlier(defaults);
    EXPECT_TRUE(earlier.copyToClipboard()); // a text is not a Boolean

    SettingsManager writer(defaults);
    // Only the accessibility signal is watched, so the count of 1 shows a single emission for the
    // single change of that value.
    QSignalSpy changed(&writer, &SettingsManager::accessibilityPermissionCheckedChanged);
    writer.setAccessibilityPermissionChecked(true);
    writer.setMinimumRecordingDuration(0);
    // autoStart is already true by default, yet the setter still stores it, as the hasStoredValue
    // check below confirms.
    writer.setAutoStart(true); // same value, still written
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(defaults.hasStoredValue(QString::fromLatin1(UserDefaultsKeys::autoStartEnabled)));

    SettingsManager later(defaults);
    EXPECT_TRUE(later.accessibilityPermissionChecked());
    EXPECT_DOUBLE_EQ(later.minimumRecordingDuration(), 0.0);
    // The manager built before the writes keeps the value it read at construction.
    EXPECT_FALSE(earlier.accessibilityPermissionChecked());

    // A real Boolean false does override the default, unlike the text above.
    defaults.setBool(QString::fromLatin1(UserDefaultsKeys::copyToClipboardEnabled), false);
    EXPECT_FALSE(SettingsManager(defaults).copyToClipboard());
}
