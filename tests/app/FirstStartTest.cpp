#include "ModelFileServer.h"
#include "RecognitionFixture.h"
#include "TestSupport.h"

#include "app/AppScreens.h"
#include "app/AppServices.h"
#include "app/MainSceneWindow.h"
#include "app/QuillvoiceApp.h"
#include "onboarding/DefaultModelCheck.h"
#include "onboarding/OnboardingManager.h"
#include "recognition/LocalTranscriptionInitializer.h"
#include "storage/LocalStorageManager.h"
#include "onboarding/views/LoadingView.h"
#include "onboarding/views/WelcomePrimaryButton.h"
#include "onboarding/views/WelcomeView.h"
#include "platform/AppPaths.h"
#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <memory>

using Stage = MainSceneWindow::Stage;

namespace {

QByteArray tinyNemo()
{
    QFile file(recognitiontest::speechFixture(QStringLiteral("tiny.nemo")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// One row per line of what the first run wrote into the real database.
QStringList exampleRows(DatabaseManager& database)
{
    QStringList rows;
    auto lock = database.lock();
    for (const char* sql : {"SELECT voice_key || '|' || description FROM notes ORDER BY id", "SELECT title FROM tasks ORDER BY id",
                            "SELECT name || '|' || sort_order FROM modes ORDER BY name"}) {
        SqlStatement statement(database.db(), sql);
        while (statement.next())
            rows.append(statement.text(0));
    }
    return rows;
}

// The application as the entry point builds it, in this process: the services over the test's
// fresh home, and the application object with its main scene.
struct RunningApplication {
    RunningApplication()
        : app(services, makeMainSceneParts(services))
    {
        services.transcriptionInitializer().initialize();
        testsupport::processEvents();
    }
    MainSceneWindow& scene() { return app.scene(); }

    AppServices services;
    QuillvoiceApp app;
};

TEST(FirstStart, WalksFromTheWelcomeScreenToTheShellAndSeedsTheExamplesOnce)
{
    const recognitiontest::PlentyOfFreeSpace freeSpace;
    ModelFileServer server;
    const QString nemo = QStringLiteral("/nvidia/parakeet-tdt-0.6b-v3.nemo");
    server.serve(nemo, {{200, tinyNemo()}});
    qputenv("QUILLVOICE_SPEECH_MODEL_URL", server.url(nemo).toEncoded());
    qputenv("QUILLVOICE_TESTS_FULL_APP", "1");

    QStringList firstRun;
    {
        RunningApplication running;
        ASSERT_TRUE(testsupport::waitUntil([&] { return running.scene().stage() == Stage::welcome; }, 10000));
        auto* welcome = qobject_cast<WelcomeView*>(running.scene().stageWidget());
        ASSERT_NE(welcome, nullptr);
        auto* primary = welcome->findChild<WelcomePrimaryButton*>(QStringLiteral("welcomeView.primaryButton"));
        ASSERT_NE(primary, nullptr);

        // Half a second after the screen appears the model downloads from the loopback server.
        ASSERT_TRUE(testsupport::waitUntil([&] { return primary->text() == QStringLiteral("Downloading Transcription Model..."); }, 10000));
        ASSERT_TRUE(testsupport::waitUntil([&] { return primary->isEnabled(); }, 120000));
        EXPECT_EQ(server.requestedPaths(), QStringList{nemo});
        const QString installed = QDir(running.services.localStorage().storageConfiguration().modelsDirectory)
                                      .filePath(QStringLiteral("parakeet-tdt-0.6b-v3-coreml"));
        EXPECT_TRUE(DefaultModelCheck::holdsModelFiles(installed));
        // The screen as it shows once it has faded in.
        testsupport::advanceAnimations(MainSceneWindow::stageFadeMs);
        QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
        EXPECT_TRUE(running.scene().grab().save(QStringLiteral(QV_ARTEFACT_DIR "/first-start-welcome.png")));

        // The session has a microphone (the null sink's monitor); accessibility may be missing
        // in the session, so the user goes on without auto-paste when it is.
        for (int step = 0; step < 4 && running.scene().stage() == Stage::welcome; ++step) {
            const QString title = primary->text();
            if (title == QStringLiteral("Grant Accessibility Access")) {
                auto* skip = welcome->findChild<QPushButton*>(QStringLiteral("welcomeView.skipAccessibility"));
                ASSERT_TRUE(skip != nullptr && skip->isVisible());
                QTest::mouseClick(skip, Qt::LeftButton);
            } else if (title == QStringLiteral("Grant Microphone Access")) {
                QTest::mouseClick(primary, Qt::LeftButton);
                ASSERT_TRUE(testsupport::waitUntil([&] { return primary->text() != QStringLiteral("Processing..."); }, 10000));
                if (primary->text() == QStringLiteral("Grant Microphone Access")) {
                    auto* skip = welcome->findChild<QPushButton*>(QStringLiteral("welcomeView.skipMicrophone"));
                    ASSERT_TRUE(skip != nullptr && skip->isVisible());
                    QTest::mouseClick(skip, Qt::LeftButton);
                }
            } else if (title == QStringLiteral("Get Started")) {
                QTest::mouseClick(primary, Qt::LeftButton);
            } else {
                FAIL() << "no step of the welcome screen reads \"" << title.toStdString() << '"';
            }
            // The next step, or the end of the welcome screen, however long it takes to come.
            ASSERT_TRUE(testsupport::waitUntil([&] { return running.scene().stage() != Stage::welcome || primary->text() != title; }, 30000))
                << "still at \"" << title.toStdString() << '"';
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return running.scene().stage() == Stage::loading; }, 10000));
        EXPECT_TRUE(running.services.onboarding().hasCompletedOnboarding());

        // The start tutorial: Continue with "Don't show this again".
        auto* loading = qobject_cast<LoadingView*>(running.scene().stageWidget());
        ASSERT_NE(loading, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return loading->isTutorialShown(); }, 10000));
        loading->dontShowAgainBox()->setChecked(true);
        QTest::mouseClick(loading->continueButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return running.scene().stage() == Stage::shell; }, 20000));

        firstRun = exampleRows(running.services.database());
        EXPECT_TRUE(firstRun.contains(QStringLiteral("voice key|Example Note")));
        EXPECT_TRUE(firstRun.contains(QStringLiteral("Example Task")));
        EXPECT_TRUE(firstRun.contains(QStringLiteral("Email|999")));
    }

    // The second start goes past the welcome screen and the tutorial and adds nothing.
    RunningApplication again;
    ASSERT_TRUE(testsupport::waitUntil([&] { return again.scene().stage() == Stage::shell; }, 20000));
    EXPECT_EQ(exampleRows(again.services.database()), firstRun);
    EXPECT_EQ(server.requestedPaths().size(), 1);
}

} // namespace
