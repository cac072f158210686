/*
 * Drives the welcome screen through three requirements: microphone, accessibility and the default
 * speech model. The getters derive button text, symbol and descriptions from the state fields,
 * which every setter announces through changed(). handlePrimaryAction works through the
 * requirements in order: it requests a permission or starts or retries the download. Download
 * progress, completion and failure arrive as notifications, filtered by the default model id. Once
 * everything is met, checkCompletion schedules requestCompletion after a delay, and
 * completionRequested is emitted only once.
 */
#include "onboarding/WelcomeViewModel.h"

#include "capture/PermissionService.h"
#include "onboarding/OnboardingLog.h"
#include "platform/Scheduler.h"
#include "platform/UuidText.h"
#include "recognition/DownloadState.h"
#include "recognition/ModelDownloader.h"
#include "recognition/UnifiedModelManager.h"
#include "names/NotificationNames.h"

#include <QPointer>

#include <cmath>

namespace {

// Key under which download notifications carry the model id in their userInfo.
const QString kModelIdKey = QStringLiteral("modelId");
const QString kProgressKey = QStringLiteral("progress");

// A fraction for the progress bar: not-a-number reads as nothing done, the rest is held to 0–1.
double clampedFraction(double value)
{
    // This check is needed because std::clamp returns NaN unchanged, since every comparison with
    // NaN is false. Values outside the range are pulled in: 1.3 becomes 1.0 and -0.2 becomes 0.0.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

WelcomeViewModel::WelcomeViewModel(Services services, DefaultModelCheck modelCheck, QList<WhisperModel> defaultModels,
                                   QList<UnifiedModel> speechModels, AutomaticUpdatesSetting updates, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_modelCheck(std::move(modelCheck))
    , m_defaultModels(std::move(defaultModels))
    , m_speechModels(std::move(speechModels))
    , m_updates(std::move(updates))
{
}

WelcomeViewModel::~WelcomeViewModel()
{
    // Removes the download observers this object registered.
    stopObservingDownloads();
}

QString WelcomeViewModel::defaultModelId() const
{
    // Returns an empty string when no default model was supplied. It is upper-case UUID text, so
    // it can be compared with the ids in notifications.
    return m_defaultModels.isEmpty() ? QString() : UuidText::upper(m_defaultModels.first().id);
}

// Checks run in priority order: a running request, then an active download, then each permission,
// then model readiness. If none of these apply, the status is pending or failed. For example, with
// both permissions settled and a failed, unready model, the title is "Retry Download".
QString WelcomeViewModel::primaryButtonTitle() const
{
    if (m_buttonState == WelcomeButtonState::requesting)
        return QStringLiteral("Processing...");
    if (m_modelDownloadStatus == ModelDownloadStatus::downloading)
        return QStringLiteral("Downloading Transcription Model...");
    if (!isMicrophoneSettled())
        return QStringLiteral("Grant Microphone Access");
    if (!isAccessibilitySettled())
        return QStringLiteral("Grant Accessibility Access");
    if (isModelReady())
        return QStringLiteral("Get Started");
    if (m_modelDownloadStatus == ModelDownloadStatus::pending)
        return QStringLiteral("Download Transcription Model");
    return QStringLiteral("Retry Download");
}

QString WelcomeViewModel::primaryButtonSymbol() const
{
    // Follows the same order as the title. There is no symbol while busy or when the model is
    // ready.
    if (m_buttonState == WelcomeButtonState::requesting || m_modelDownloadStatus == ModelDownloadStatus::downloading)
        return {};
    if (!isMicrophoneSettled())
        return QStringLiteral("1.circle.fill");
    if (!isAccessibilitySettled())
        return QStringLiteral("2.circle.fill");
    if (isModelReady())
        return {};
    if (m_modelDownloadStatus == ModelDownloadStatus::pending)
        return QStringLiteral("3.circle.fill");
    return QStringLiteral("arrow.clockwise");
}

bool WelcomeViewModel::isPrimaryButtonEnabled() const
{
    return m_buttonState != WelcomeButtonState::requesting && m_modelDownloadStatus != ModelDownloadStatus::downloading;
}

bool WelcomeViewModel::isSkipAccessibilityOffered() const
{
    return isMicrophoneSettled() && !isAccessibilitySettled() && m_buttonState != WelcomeButtonState::requesting;
}

bool WelcomeViewModel::isSkipMicrophoneOffered() const
{
    // Skipping the microphone is offered only after a request found no device, only until the user
    // skips once, and never while a request runs.
    return m_microphoneStatus == PermissionStatus::denied && !m_microphoneSkipped && m_buttonState != WelcomeButtonState::requesting;
}

QString WelcomeViewModel::microphoneDescription() const
{
    if (m_microphoneStatus == PermissionStatus::denied)
        return QStringLiteral("No microphone found. Connect one to dictate");
    return QStringLiteral("Captures your voice for transcription");
}

QString WelcomeViewModel::updatesDescription() const
{
    return m_autoUpdatesEnabled ? QStringLiteral("Quillvoice will stay up to date automatically")
                                : QStringLiteral("You'll need to check for updates manually");
}

QString WelcomeViewModel::modelStatusLine() const
{
    switch (m_modelDownloadStatus) {
    case ModelDownloadStatus::pending:
        return QStringLiteral("Preparing download...");
    case ModelDownloadStatus::downloading:
        return QStringLiteral("Downloading transcription model...");
    case ModelDownloadStatus::completed:
        return QStringLiteral("Ready for Whisper AI transcription");
    case ModelDownloadStatus::failed:
        return QStringLiteral("Download failed, retry required");
    }
    return {};
}

QString WelcomeViewModel::downloadPercentText() const
{
    // The value is rounded down, so 0.257 shows 25% and 0.999 shows 99%. Only a full 1.0 shows
    // 100%.
    const auto percent = static_cast<long long>(std::floor(m_downloadProgress * 100.0));
    return QStringLiteral("Downloading: %1%").arg(percent);
}

void WelcomeViewModel::appeared()
{
    // The update setting is read only when a reader was supplied. It goes through the setter,
    // which writes back only if the value differs from the in-memory one.
    if (m_updates.read)
        setAutoUpdatesEnabled(m_updates.read());
    // The model check runs after a delay.
    m_services.scheduler.callAfter(modelCheckDelayMs, this, [this] { checkExistingModel(); });
}

void WelcomeViewModel::setAutoUpdatesEnabled(bool enabled)
{
    // An unchanged value triggers no write and no signal.
    if (enabled == m_autoUpdatesEnabled)
        return;
    m_autoUpdatesEnabled = enabled;
    if (m_updates.write)
        m_updates.write(enabled);
    emit changed();
}

void WelcomeViewModel::refreshPermissions()
{
    // The cache is cleared so both checks query the current state. A check can only raise a status
    // to granted, never lower it.
    m_services.permissions.clearCache();
    if (m_services.permissions.checkMicrophonePermission())
        m_microphoneStatus = PermissionStatus::granted;
    if (m_services.permissions.checkAccessibilityPermission())
        m_accessibilityStatus = PermissionStatus::granted;
    emit changed();
    checkCompletion();
}

// The order matters: microphone first, then accessibility, then the model. Each press handles only
// the first unsettled step.
void WelcomeViewModel::handlePrimaryAction()
{
    if (!isMicrophoneSettled()) {
        requestMicrophoneAccess();
        return;
    }
    if (!isAccessibilitySettled()) {
        requestAccessibilityAccess();
        return;
    }
    switch (m_modelDownloadStatus) {
    case ModelDownloadStatus::completed:
        requestCompletion();
        break;
    case ModelDownloadStatus::downloading:
        // A press during a download does nothing. The button is disabled then anyway.
        break;
    case ModelDownloadStatus::pending:
    case ModelDownloadStatus::failed:
        startModelDownload();
        break;
    }
}

QCoro::Task<> WelcomeViewModel::requestMicrophoneAccess()
{
    // The object can be destroyed while the request is awaited. The QPointer turns into null in
    // that case, and the coroutine stops before touching any member.
    QPointer<WelcomeViewModel> self(this);
    setButtonState(WelcomeButtonState::requesting);
    m_microphoneStatus = PermissionStatus::requesting;
    emit changed();
    const bool granted = co_await m_services.permissions.requestMicrophonePermission();
    if (!self)
        co_return;
    // A refusal becomes denied, which makes the microphone skip available.
    m_microphoneStatus = granted ? PermissionStatus::granted : PermissionStatus::denied;
    if (!granted)
        qCInfo(lcOnboarding) << "No audio input device found";
    setButtonState(WelcomeButtonState::ready);
    checkCompletion();
}

QCoro::Task<> WelcomeViewModel::requestAccessibilityAccess()
{
    QPointer<WelcomeViewModel> self(this);
    setButtonState(WelcomeButtonState::requesting);
    m_accessibilityStatus = PermissionStatus::requesting;
    emit changed();
    const bool granted = co_await m_services.permissions.requestAccessibilityPermission();
    if (!self)
        co_return;
    // A refusal here becomes requiresManualSetup rather than denied.
    m_accessibilityStatus = granted ? PermissionStatus::granted : PermissionStatus::requiresManualSetup;
    setButtonState(WelcomeButtonState::ready);
    checkCompletion();
}

void WelcomeViewModel::skipAccessibility()
{
    m_accessibilitySkipped = true;
    emit changed();
    checkCompletion();
}

void WelcomeViewModel::skipMicrophone()
{
    m_microphoneSkipped = true;
    emit changed();
    checkCompletion();
}

void WelcomeViewModel::checkCompletion()
{
    // Runs only when all three requirements are met. m_completionScheduled is never reset, so at
    // most one timed completion is ever scheduled.
    if (!isModelReady() || !isMicrophoneSettled() || !isAccessibilitySettled() || m_completionScheduled)
        return;
    m_completionScheduled = true;
    setButtonState(WelcomeButtonState::complete);
    // When the timer fires it takes the same guarded path as the Get Started button.
    m_services.scheduler.callAfter(completionDelayMs, this, [this] { requestCompletion(); });
}

void WelcomeViewModel::requestCompletion()
{
    // However often the button is pressed or the timed completion fires, onboarding completes once.
    if (m_completionRequested)
        return;
    m_completionRequested = true;
    emit completionRequested();
}

void WelcomeViewModel::setButtonState(WelcomeButtonState state)
{
    // changed() is emitted even when the state is the same.
    m_buttonState = state;
    emit changed();
}

void WelcomeViewModel::setModelStatus(ModelDownloadStatus status)
{
    m_modelDownloadStatus = status;
    emit changed();
}

void WelcomeViewModel::checkExistingModel()
{
    // A model already marked completed is not checked again.
    if (m_modelDownloadStatus == ModelDownloadStatus::completed)
        return;
    // An installed model is selected and marked completed without any download. Otherwise a
    // download starts.
    if (m_modelCheck.isInstalled()) {
        selectDefaultModel();
        setModelStatus(ModelDownloadStatus::completed);
        return;
    }
    startModelDownload();
}

void WelcomeViewModel::startModelDownload()
{
    // Nothing happens without a default model, or once the model is completed. The status then
    // stays as it was.
    if (m_defaultModels.isEmpty() || m_modelDownloadStatus == ModelDownloadStatus::completed)
        return;
    const WhisperModel& model = m_defaultModels.first();
    const QString id = defaultModelId();
    m_downloadProgress = 0;
    setModelStatus(ModelDownloadStatus::downloading);
    // Observers first: the downloader may answer before it returns.
    observeDownloads();

    ModelDownloader& downloader = m_services.downloader;
    // If the downloader is already fetching this model, a second download is not started. The
    // observers registered above still pick up its progress.
    if (downloader.activeDownloads().contains(id))
        return;
    if (m_modelCheck.hasIncompleteInstallation()) {
        // The downloader counts any folder as installed; this one lacks files, so it is replaced.
        qCInfo(lcOnboarding) << "The installed speech model is incomplete: downloading it again";
        downloader.startDownload(model, true);
    } else {
        downloader.downloadModel(model);
    }

    // The downloader may have found the model present without announcing it.
    if (m_modelDownloadStatus == ModelDownloadStatus::downloading && !downloader.activeDownloads().contains(id)) {
        const std::optional<DownloadState> state = downloader.downloadState(id);
        if (state && state->kind == DownloadState::Kind::completed) {
            // The downloader reports the model as complete, but the stricter check still fails, so
            // the model is marked failed instead of ready.
            if (m_modelCheck.isInstalled()) {
                modelBecameReady();
            } else {
                qCWarning(lcOnboarding) << "The speech model on this computer cannot be used";
                setModelStatus(ModelDownloadStatus::failed);
            }
        }
    }
}

void WelcomeViewModel::observeDownloads()
{
    // Registers the three observers only once, however many times a download is started or
    // retried.
    if (!m_downloadObservers.isEmpty())
        return;
    NotificationCenter& center = m_services.notifications;
    m_downloadObservers = {
        center.addObserver(QString::fromLatin1(NotificationNames::modelDownloadProgress), this,
                           [this](const Notification& n) { handleDownloadProgress(n); }),
        center.addObserver(QString::fromLatin1(NotificationNames::modelDownloadCompleted), this,
                           [this](const Notification& n) { handleDownloadCompleted(n); }),
        center.addObserver(QString::fromLatin1(NotificationNames::modelDownloadFailed), this,
                           [this](const Notification& n) { handleDownloadFailed(n); }),
    };
}

void WelcomeViewModel::stopObservingDownloads()
{
    for (const NotificationCenter::ObserverToken token : std::as_const(m_downloadObservers))
        m_services.notifications.removeObserver(token);
    // Clearing the tokens lets observeDownloads register again on a later download.
    m_downloadObservers.clear();
}

void WelcomeViewModel::handleDownloadProgress(const Notification& notification)
{
    const QVariant id = notification.userInfo.value(kModelIdKey);
    const QVariant progress = notification.userInfo.value(kProgressKey);
    // Payloads for other models, or with unexpected types, are dropped. A progress value that is
    // not a double, such as an int, is ignored.
    if (id.typeId() != QMetaType::QString || id.toString() != defaultModelId() || progress.typeId() != QMetaType::Double)
        return;
    // Progress that arrives after completion or failure is ignored.
    if (m_modelDownloadStatus != ModelDownloadStatus::downloading)
        return;
    m_downloadProgress = clampedFraction(progress.toDouble());
    emit changed();
}

void WelcomeViewModel::handleDownloadCompleted(const Notification& notification)
{
    // Completion notifications carry the model id in object rather than in userInfo.
    if (notification.object.typeId() != QMetaType::QString || notification.object.toString() != defaultModelId())
        return;
    modelBecameReady();
}

void WelcomeViewModel::handleDownloadFailed(const Notification& notification)
{
    const QVariant id = notification.userInfo.value(kModelIdKey);
    if (id.typeId() != QMetaType::QString || id.toString() != defaultModelId())
        return;
    // A failure that arrives after the model was already marked ready is ignored.
    if (m_modelDownloadStatus == ModelDownloadStatus::completed)
        return;
    qCWarning(lcOnboarding).noquote() << "Speech model download failed:" << notification.userInfo.value(QStringLiteral("error")).toString();
    setModelStatus(ModelDownloadStatus::failed);
}

void WelcomeViewModel::modelBecameReady()
{
    // This guard lets the notification path and the direct check in startModelDownload both call
    // here without running twice.
    if (m_modelDownloadStatus == ModelDownloadStatus::completed)
        return;
    stopObservingDownloads();
    // Progress is set to full, so the percent text shows 100%.
    m_downloadProgress = 1.0;
    selectDefaultModel();
    setModelStatus(ModelDownloadStatus::completed);
    checkCompletion();
}

void WelcomeViewModel::selectDefaultModel()
{
    // The first supplied speech model is selected. Nothing is selected when the list is empty.
    if (m_speechModels.isEmpty())
        return;
    m_services.modelManager.selectModel(m_speechModels.first());
}

#include "moc_WelcomeViewModel.cpp"
