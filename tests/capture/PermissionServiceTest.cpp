// Microphone and accessibility permissions: the 30-second cache, the requests and their guidance
// alerts.
#include "AwaitTask.h"
#include "CaptureTestSupport.h"

#include <gtest/gtest.h>

using testsupport::CaptureEnvironment;

// Both permissions run through the same timeline, each case pairing a check with a way to change
// what the environment reports.
TEST(PermissionServiceTest, AnswersAreCachedForThirtySeconds)
{
    struct Case {
        const char* name;
        std::function<bool(PermissionService&)> check;
        std::function<void(CaptureEnvironment&, bool)> grant;
    };
    const std::vector<Case> cases = {
        {"microphone", [](PermissionService& p) { return p.checkMicrophonePermission(); },
         [](CaptureEnvironment& env, bool granted) { env.inputs.setInputNames(granted ? QStringList{QStringLiteral("Mic")} : QStringList{}); }},
        {"accessibility", [](PermissionService& p) { return p.checkAccessibilityPermission(); },
         [](CaptureEnvironment& env, bool granted) { env.accessibility.trusted = granted; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureEnvironment env;
        // The first check with the grant in place fills the cache with true.
        c.grant(env, true);
        EXPECT_TRUE(c.check(env.permissions));

        c.grant(env, false);
        // After 29 s on the fake clock the revoked grant is still hidden behind the cached answer.
        env.scheduler.advance(29000);
        EXPECT_TRUE(c.check(env.permissions)); // still the cached answer
        // One more second brings the age to exactly 30 s, at which the check must read again.
        env.scheduler.advance(1000);
        EXPECT_FALSE(c.check(env.permissions)); // 30 s: read again

        c.grant(env, true);
        // clearCache forces a fresh read whatever the cache's age, so the restored grant shows at
        // once.
        env.permissions.clearCache();
        EXPECT_TRUE(c.check(env.permissions));
        // Checking, expiring and clearing never show an alert.
        EXPECT_TRUE(env.alerts.shown.isEmpty());
    }
}

TEST(PermissionServiceTest, MicrophoneRefreshAndRequest)
{
    CaptureEnvironment env;
    EXPECT_TRUE(env.permissions.checkMicrophonePermission());
    // The cached true from the first check still stands; only the refresh below sees the missing
    // device.
    env.inputs.setInputNames({});

    // A refresh reads again and shows nothing.
    EXPECT_EQ(env.finish(env.permissions.refreshMicrophonePermission()), std::optional<bool>(false));
    // The refresh updated the cache, so this check sees false without waiting out the 30 s.
    EXPECT_FALSE(env.permissions.checkMicrophonePermission());
    EXPECT_TRUE(env.alerts.shown.isEmpty());

    // A request without an input device guides the user; "Open System Settings" opens the sound
    // settings.
    env.alerts.chooseOpenSettings = true;
    // With chooseOpenSettings the fake alert picks "Open System Settings", which for the
    // microphone opens the sound page.
    EXPECT_EQ(env.finish(env.permissions.requestMicrophonePermission()), std::optional<bool>(false));
    EXPECT_EQ(env.alerts.shown, QStringList{QStringLiteral("Microphone Access Required")});
    EXPECT_EQ(env.launcher.opened, std::vector<SettingsLauncher::Page>{SettingsLauncher::Page::Sound});

    env.inputs.setInputNames({QStringLiteral("USB microphone")});
    EXPECT_EQ(env.finish(env.permissions.requestMicrophonePermission()), std::optional<bool>(true));
    EXPECT_TRUE(env.permissions.checkMicrophonePermission());
    // With a device present the request answers true and shows no second alert.
    EXPECT_EQ(env.alerts.shown.size(), 1);
}

TEST(PermissionServiceTest, AccessibilityRequestOpensTheSettingsAndLooksAgainASecondLater)
{
    using Page = SettingsLauncher::Page;
    // tookMs is the fake-clock time the request must take; opened lists settings pages in the
    // order they were opened, twice when the alert's button also opens one.
    struct Case {
        const char* name;
        bool trustedAtFirst;
        bool grantedWithinTheSecond;
        bool userOpensSettings;
        bool answer;
        std::vector<Page> opened;
        QStringList alerts;
        qint64 tookMs;
    };
    const QString alert = QStringLiteral("Accessibility Access Required");
    const std::vector<Case> cases = {
        {"trusted", true, false, false, true, {}, {}, 0},
        {"granted within the second", false, true, false, true, {Page::Accessibility}, {}, 1000},
        {"still missing, alert cancelled", false, false, false, false, {Page::Accessibility}, {alert}, 1000},
        {"still missing, settings chosen", false, false, true, false, {Page::Accessibility, Page::Accessibility}, {alert}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureEnvironment env;
        env.accessibility.trusted = c.trustedAtFirst;
        env.alerts.chooseOpenSettings = c.userOpensSettings;
        if (c.grantedWithinTheSecond)
            env.scheduler.callAfter(600, nullptr, [&env] { env.accessibility.trusted = true; });
        const qint64 askedAt = env.scheduler.nowMs();
        EXPECT_EQ(env.finish(env.permissions.requestAccessibilityPermission()), std::optional<bool>(c.answer));
        // A trusted caller answers at once (0 ms); every other case waits the full second, within
        // 5 ms.
        EXPECT_NEAR(double(env.scheduler.nowMs() - askedAt), double(c.tookMs), 5.0);
        EXPECT_EQ(env.launcher.opened, c.opened);
        EXPECT_EQ(env.alerts.shown, c.alerts);
        // The request's answer is cached, so a check right after agrees with it.
        EXPECT_EQ(env.permissions.checkAccessibilityPermission(), c.answer);
    }
}

// The settings page may ask again whether the accessibility bus is reachable and be closed, with
// the services, before the bus answers: the late answer still reaches the page's question and
// touches nothing of the service.
TEST(PermissionServiceTest, ALateAccessibilityAnswerAfterTheServiceIsGoneTouchesNothingOfIt)
{
    CaptureEnvironment env;
    // trustStalls holds the trust query open until answerStalled, letting the service be destroyed
    // while it waits.
    env.accessibility.trustStalls = true;
    auto permissions = std::make_unique<PermissionService>(env.inputs, env.accessibility, env.launcher, env.alerts, env.scheduler);
    const auto outcome = testsupport::startTask(permissions->refreshAccessibilityPermission());
    permissions.reset();
    env.accessibility.answerStalled();
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome->finished; }));
    // The late answer still completes the task with true even though the service that asked is
    // gone.
    EXPECT_EQ(outcome->value, std::optional<bool>(true));
}
