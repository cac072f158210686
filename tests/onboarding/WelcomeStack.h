/*
 * Assembles the welcome view-model on real services and exposes every collaborator as a public
 * member, so tests can steer the server's responses, the manual clock, the input devices, the
 * accessibility answer and the alert log. Members are built in declaration order, which matters:
 * the model takes the server's URL, the coordinator reaches the later-built manager through a
 * lambda, and the permission service takes its fakes by reference. makeViewModel rebuilds the
 * view-model over the same services, and waitForDownloadEnd polls until the download leaves the
 * downloading status.
 */
#pragma once

// The welcome screen's state over real services: the recognition stack of the recognition tests
// (real database, recogniser front, speech-model choice), the model downloader with the real
// checkpoint importer fetching the tiny .nemo from a server on 127.0.0.1, and the permission
// service over an input-device list, an accessibility answer and alert choices the test sets.

#include "ModelFileServer.h"
#include "RecognitionFixture.h"

#include "capture/PermissionAlert.h"
#include "capture/PermissionService.h"
#include "onboarding/DefaultModelCheck.h"
#include "onboarding/WelcomeViewModel.h"
#include "platform/AudioInputDevices.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/InMemorySecretStore.h"
#include "platform/ManualScheduler.h"
#include "platform/NetworkAccess.h"
#include "platform/SettingsLauncher.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/ModelDownloader.h"
#include "recognition/NemoCheckpointImporter.h"
#include "recognition/UnifiedModelManager.h"
#include "recognition/engine/ParakeetRecognizer.h"
#include "storage/KeychainManager.h"
#include "storage/UnifiedModelRegistry.h"

#include <QFile>

#include <memory>

namespace onboardingtest {

// Path on the local server that the model's download URL points at; tests compare the requested
// paths with it.
inline QString nemoPath()
{
    return QStringLiteral("/nvidia/parakeet-tdt-0.6b-v3.nemo");
}

inline QByteArray tinyNemo()
{
    // Reads the tiny checkpoint from the speech fixtures; these bytes are the body the server
    // returns.
    QFile file(recognitiontest::speechFixture(QStringLiteral("tiny.nemo")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Answers every permission alert with "Cancel" and remembers its title.
class DeclineAlerts final : public PermissionAlertPresenter {
public:
    // Declines every alert by returning false, so each permission request that needs an alert ends
    // refused.
    QCoro::Task<bool> present(PermissionAlert alert) override
    {
        // Records the alert's message text, e.g. "Accessibility Access Required", for the tests to
        // compare.
        shown.append(alert.messageText);
        co_return false;
    }
    QStringList shown;
};

struct WelcomeStack {
    // The coordinator is built before the manager, so it gets the manager through a lambda that
    // reads the pointer only when called.
    WelcomeStack()
        : model(recognitiontest::parakeetModel(server.url(nemoPath()).toString()))
        , fixture([] { return std::make_unique<ParakeetRecognizer>(1); }, {model})
        , keychain(fixture.env.defaults, std::make_unique<InMemorySecretStore>())
        , coordinator(fixture.store, fixture.history, fixture.storage, *fixture.whisper, fixture.activity, fixture.env.defaults,
                      fixture.env.notifications, [this] { return manager.get(); }, {}, fixture.env.time.clock())
        , manager(std::make_unique<UnifiedModelManager>(fixture.store, *fixture.whisper, coordinator, keychain, fixture.env.defaults,
                                                        fixture.env.notifications, UnifiedModelRegistry::models()))
        , permissions(inputs, accessibility, settings, alerts, scheduler)
    {
        ModelDownloader::Configuration configuration;
        configuration.modelsDirectory = fixture.modelsFolder();
        configuration.resourcesFolder = resourcesFolder();
        // Model downloads are addressed to the local server's root, so no request leaves the
        // machine.
        configuration.modelHost = server.url(QStringLiteral("/"));
        // The downloader receives the factory function rather than a built manager.
        downloader = std::make_unique<ModelDownloader>(*fixture.whisper, fixture.env.notifications, importer, configuration,
                                                       &NetworkAccess::createManager);
        // Accessibility starts untrusted, so the permission flow meets a refusal unless a test
        // sets it to trusted.
        accessibility.trusted = false;
        // Delivers the events queued while the services were being built, before the view-model
        // reads their state.
        testsupport::processEvents();
        makeViewModel();
    }

    // The view-model is torn down, then the downloader, before the services they reference are
    // destroyed.
    ~WelcomeStack()
    {
        viewModel.reset();
        downloader.reset();
    }

    QString resourcesFolder() const { return fixture.env.folder.filePath(QStringLiteral("resources")); }

    void makeViewModel()
    {
        // The previous view-model is destroyed before its replacement is built.
        viewModel.reset();
        viewModel = std::make_unique<WelcomeViewModel>(
            WelcomeViewModel::Services{permissions, *downloader, fixture.env.notifications, *manager, scheduler},
            DefaultModelCheck(fixture.modelsFolder(), resourcesFolder(), {model}), QList<WhisperModel>{model},
            UnifiedModelRegistry::models(),
            AutomaticUpdatesSetting{[this] { return automaticUpdates; }, [this](bool on) {
                // Each write from the view-model is stored and counted, so tests can see whether a
                // write happened.
                automaticUpdates = on;
                ++updateWrites;
            }});
        // Counts completion requests; tests check that only one arrives however often completion
        // is triggered.
        QObject::connect(viewModel.get(), &WelcomeViewModel::completionRequested, [this] { ++completions; });
    }

    // Queues a single 200 response carrying the tiny checkpoint.
    void serveTinyModel() { server.serve(nemoPath(), {{200, tinyNemo()}}); }

    // Waits until the download has ended one way or the other.
    bool waitForDownloadEnd(int timeoutMs = 60000)
    {
        // Returns false if the status is still downloading when the timeout runs out.
        return testsupport::waitUntil([this] { return viewModel->modelDownloadStatus() != ModelDownloadStatus::downloading; }, timeoutMs);
    }

    ModelFileServer server;
    WhisperModel model;
    recognitiontest::RecognitionFixture fixture;
    KeychainManager keychain;
    LocalTranscriptionCoordinator coordinator;
    // Held by pointer so that the coordinator's lambda can reach it after construction.
    std::unique_ptr<UnifiedModelManager> manager;
    // No timer fires until a test advances this clock.
    ManualScheduler scheduler;
    FixedAudioInputDevices inputs;
    InMemoryFocusedTextReader accessibility;
    RecordingSettingsLauncher settings;
    DeclineAlerts alerts;
    PermissionService permissions;
    NemoCheckpointImporter importer;
    std::unique_ptr<ModelDownloader> downloader;
    bool automaticUpdates = true;
    int updateWrites = 0;
    int completions = 0;
    std::unique_ptr<WelcomeViewModel> viewModel;
};

} // namespace onboardingtest
