/*
 * Takes each model from a request to installed files, with all bookkeeping on the main thread.
 * downloadModel chooses between nothing, a bundled copy and startDownload. startDownload opens a
 * hidden file and a network reply whose signals feed onReadyRead, onProgress and onFinished, each
 * checked against the transfer's serial. onFinished either retries a failed primary attempt once
 * at retryAddress or hands the file to install, which runs processDownloadedFile on the thread
 * pool and awaits it. States, the active set and the transfer table all share the upper-case id as
 * their key, and shutDown shares an atomic flag with running installations.
 */
#include "recognition/ModelDownloader.h"

#include "platform/NotificationCenter.h"
#include "platform/UuidText.h"
#include "recognition/ModelFileInstaller.h"
#include "recognition/RecognitionLog.h"
#include "recognition/WhisperService.h"
#include "names/NotificationNames.h"
#include "storage/WhisperModelCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace {

// Process-wide, so it is seen by every downloader instance; when set it replaces the disk query in
// startDownload.
std::optional<qint64> g_downloaderFreeSpaceOverride;

// Source tags stored in each Transfer and posted with "modelDownloadStarted"; only an attempt
// tagged primary earns a retry.
const QString kPrimary = QStringLiteral("primary");
const QString kFallback = QStringLiteral("fallback");

// Every map, set and notification in this file is keyed by this form of the id, so lookups must go
// through it too.
QString upperId(const WhisperModel& model)
{
    return UuidText::upper(model.id);
}

// SI units with one decimal in the system locale, e.g. 1500000 bytes reads as about 1.5 MB.
QString byteCount(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// The error of a finished attempt, or nothing when it brought a 2xx body.
std::optional<ModelDownloadError> attemptError(QNetworkReply* reply)
{
    // The HTTP status is checked before the reply's own error, so a 404 is reported with domain
    // "HTTP" and code 404 rather than as a network error; with no status (no HTTP response) the
    // reply's error decides.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        return ModelDownloadError(QStringLiteral("HTTP"), status.toInt(),
                                  QStringLiteral("The server answered with HTTP status %1").arg(status.toInt()));
    }
    if (reply->error() != QNetworkReply::NoError)
        return ModelDownloadError(QStringLiteral("QNetworkReply"), static_cast<int>(reply->error()), reply->errorString());
    return std::nullopt;
}

} // namespace

// The probe is registered here and cleared in the destructor, so WhisperService can ask whether
// downloads are running only while this object exists.
ModelDownloader::ModelDownloader(WhisperService& whisper, NotificationCenter& notifications, CheckpointImporter& importer,
                                 Configuration configuration, NetworkFactory networkFactory, QObject* parent)
    : QObject(parent)
    , m_whisper(whisper)
    , m_notifications(notifications)
    , m_importer(importer)
    , m_configuration(std::move(configuration))
    , m_networkFactory(std::move(networkFactory))
{
    m_whisper.setActiveDownloadsProbe([this] { return !m_activeDownloads.isEmpty(); });
    // Runs before any download can start, so no file of this run can match the pattern and be
    // deleted.
    removeLeftovers();
}

void ModelDownloader::removeLeftovers()
{
    // Matches hidden names of the form ".<name>.download-<UUID>" or ".<name>.staging-<UUID>" in
    // upper-case hex, the shape of the partial files and staging folders this class creates.
    static const QRegularExpression leftover(
        QStringLiteral("^\\..+\\.(download|staging)-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QDir models(m_configuration.modelsDirectory);
    // Hidden and System are needed, because every leftover starts with a dot.
    for (const QString& name : models.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (leftover.match(name).hasMatch()) {
            qCInfo(lcRecognition).noquote() << "ModelDownloader: Removing what an interrupted download left:" << name;
            ModelFileInstaller::removePath(models.filePath(name));
        }
    }
}

void ModelDownloader::setFreeSpaceOverride(std::optional<qint64> bytes)
{
    g_downloaderFreeSpaceOverride = bytes;
}

// shutDown comes first so running installations see the cancel flag before the wait; the probe is
// cleared only after they have finished.
ModelDownloader::~ModelDownloader()
{
    shutDown();
    for (QFuture<void>& installation : m_installations)
        installation.waitForFinished();
    m_whisper.setActiveDownloadsProbe({});
}

void ModelDownloader::shutDown()
{
    // The flag is shared with every install worker and passed to the checkpoint importer as its
    // cancel signal.
    m_shuttingDown->store(true);
    // Downloads in flight end here without a retry; their partial files go.
    const QList<Transfer> transfers = m_downloadTasks.values();
    // The table is emptied before the replies are aborted, so any callback that still fires finds
    // no transfer and does nothing.
    m_downloadTasks.clear();
    for (const Transfer& transfer : transfers) {
        if (transfer.reply) {
            // Disconnecting stops onFinished from running for the abort, which would otherwise
            // start a retry.
            transfer.reply->disconnect(this);
            transfer.reply->abort();
        }
        if (transfer.file) {
            transfer.file->close();
            ModelFileInstaller::removePath(transfer.file->fileName());
        }
    }
}

std::optional<DownloadState> ModelDownloader::downloadState(const QString& modelId) const
{
    const auto found = m_downloadStates.constFind(modelId);
    if (found == m_downloadStates.cend())
        return std::nullopt;
    return *found;
}

// The order matters: a model already downloading is left alone, an installed one is only marked
// completed, and a bundled file is preferred to the network.
void ModelDownloader::downloadModel(const WhisperModel& model)
{
    const QString modelId = upperId(model);
    if (m_activeDownloads.contains(modelId))
        return;
    if (m_whisper.isModelDownloaded(modelId)) {
        setState(modelId, DownloadState::completed());
        return;
    }
    if (WhisperModelCatalog::bundledModelPath(m_configuration.resourcesFolder, model.fileName)) {
        copyBundledModel(model);
        return;
    }
    startDownload(model, true);
}

// Every failure here falls back to a download from the model's own address, so the caller always
// ends with either a completed state or a download in progress.
void ModelDownloader::copyBundledModel(const WhisperModel& model)
{
    const QString modelId = upperId(model);
    const std::optional<QString> bundled = WhisperModelCatalog::bundledModelPath(m_configuration.resourcesFolder, model.fileName);
    if (!bundled) {
        qCInfo(lcRecognition).noquote() << "ModelDownloader: Bundled model path not found for" << model.name;
        startDownload(model, true);
        return;
    }
    const QString destination = destinationFor(model);
    QString failure;
    // The old destination is removed before copying; copyIntoPlace returns an empty text on
    // success and a description otherwise.
    if (!QDir().mkpath(m_configuration.modelsDirectory))
        failure = QStringLiteral("Could not create the models folder %1").arg(m_configuration.modelsDirectory);
    else if (!ModelFileInstaller::removePath(destination))
        failure = QStringLiteral("Could not remove %1").arg(destination);
    else
        failure = ModelFileInstaller::copyIntoPlace(*bundled, destination);
    if (!failure.isEmpty()) {
        qCWarning(lcRecognition).noquote() << "ModelDownloader: Failed to copy bundled model:" << failure;
        startDownload(model, true);
        return;
    }
    setState(modelId, DownloadState::completed());
    qCInfo(lcRecognition).noquote() << "ModelDownloader: Successfully copied bundled model" << model.name << "to" << destination;
    m_notifications.post(QString::fromLatin1(NotificationNames::modelDownloadCompleted), modelId);
}

// For other models the retry goes to the configured host, e.g. fileName "base" gives
// "<modelHost>/models/base.zip".
QUrl ModelDownloader::retryAddress(const WhisperModel& model) const
{
    // A model checkpoint is published by its maker only, so its retry fetches the same address.
    if (QUrl(model.downloadURL).path().endsWith(QLatin1String(".nemo")))
        return QUrl(model.downloadURL);
    return m_configuration.modelHost.resolved(QUrl(QStringLiteral("models/") + model.fileName + QStringLiteral(".zip")));
}

// fromPrimary picks the model's own downloadURL; false picks retryAddress and marks the attempt as
// the fallback, which is never retried.
void ModelDownloader::startDownload(const WhisperModel& model, bool fromPrimary)
{
    const QString modelId = upperId(model);
    // The model is marked active before any check, so each early return must go through
    // failDownload to clear it.
    setActive(modelId, true);
    setState(modelId, DownloadState::downloading(0));

    const QString address = fromPrimary ? model.downloadURL : retryAddress(model).toString();
    const QString source = fromPrimary ? kPrimary : kFallback;
    const QString sourceName = fromPrimary ? QStringLiteral("Cloudflare CDN (%1)").arg(m_configuration.modelHost.host())
                                           : QStringLiteral("Quillvoice CDN Retry");
    // StrictMode rejects malformed text, and the scheme and host checks turn a relative or empty
    // address into error -1 before any request is made.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        failDownload(modelId, ModelDownloadError::downloader(-1, QStringLiteral("Invalid download URL: ") + address));
        return;
    }
    qCInfo(lcRecognition).noquote() << "ModelDownloader: Downloading" << model.name << "from" << source << "(" + sourceName + "):" << address;
    qCInfo(lcRecognition).noquote() << "ModelDownloader: Model size:" << byteCount(model.size);

    if (!QDir().mkpath(m_configuration.modelsDirectory)) {
        failDownload(modelId, ModelDownloadError::downloader(-3, QStringLiteral("Could not create the models folder %1").arg(m_configuration.modelsDirectory)));
        return;
    }
    // The download and what is made of it sit side by side until the download is deleted.
    const qint64 needed = 2 * model.size;
    const QStorageInfo storage(m_configuration.modelsDirectory);
    const std::optional<qint64> available =
        g_downloaderFreeSpaceOverride ? g_downloaderFreeSpaceOverride
                                      : (storage.isValid() ? std::optional<qint64>(storage.bytesAvailable()) : std::nullopt);
    // The check is skipped when the size is unknown (0) or the free space cannot be read. Example:
    // a 2.5 GB model needs 5 GB, so 4 GB free fails with -4.
    if (model.size > 0 && available && *available < needed) {
        failDownload(modelId, ModelDownloadError::downloader(
                                  -4, QStringLiteral("Not enough free disk space to download %1: it needs %2, and %3 are free.")
                                          .arg(model.name, byteCount(needed), byteCount(*available))));
        return;
    }

    // The partial file sits in the models folder under a hidden "download" name, which
    // removeLeftovers recognises if the run ends mid-way.
    auto file = std::make_shared<QFile>(ModelFileInstaller::hiddenSibling(destinationFor(model), QStringLiteral("download")));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failDownload(modelId, ModelDownloadError::downloader(-3, QStringLiteral("Could not write %1: %2").arg(file->fileName(), file->errorString())));
        return;
    }

    // The network manager is made lazily on the first download and is parented to this object.
    if (!m_network)
        m_network = m_networkFactory(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // The timeout is the longest gap without data, not a limit on the whole transfer.
    request.setTransferTimeout(static_cast<int>(m_configuration.transferTimeout.count()));

    // A retry reuses the model id as key, so the failed attempt's entry is dropped before the new
    // one is stored.
    forgetTask(modelId);
    // The serial tells this attempt apart from an earlier reply for the same model: callbacks
    // carrying an older serial find a different serial in the table and return.
    const quint64 serial = m_nextSerial++;
    Transfer transfer;
    transfer.serial = serial;
    transfer.model = model;
    transfer.source = source;
    transfer.file = file;
    QNetworkReply* reply = m_network->get(request);
    transfer.reply = reply;
    m_downloadTasks.insert(modelId, transfer);
    // Each lambda captures the id and serial by value rather than the Transfer, because the table
    // entry may be replaced or removed before the signal arrives.
    connect(reply, &QNetworkReply::readyRead, this, [this, modelId, serial] { onReadyRead(modelId, serial); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, modelId, serial](qint64 received, qint64 total) { onProgress(modelId, serial, received, total); });
    connect(reply, &QNetworkReply::finished, this, [this, modelId, serial] { onFinished(modelId, serial); });

    m_notifications.post(QString::fromLatin1(NotificationNames::modelDownloadStarted), {},
                         {{QStringLiteral("modelId"), modelId},
                          {QStringLiteral("model"), QVariant::fromValue(model)},
                          {QStringLiteral("source"), source},
                          {QStringLiteral("sourceName"), sourceName},
                          {QStringLiteral("url"), address}});
}

void ModelDownloader::onReadyRead(const QString& modelId, quint64 serial)
{
    auto found = m_downloadTasks.find(modelId);
    if (found == m_downloadTasks.end() || found->serial != serial || !found->reply)
        return;
    // The bytes are read even after a write failure, so the reply's buffer does not grow while the
    // abort takes effect.
    const QByteArray chunk = found->reply->readAll();
    if (found->writeFailed)
        return;
    // A short write marks the transfer and aborts the reply; onFinished then reports error -3
    // instead of the network error the abort causes.
    if (found->file->write(chunk) != chunk.size()) {
        found->writeFailed = true;
        found->reply->abort();
    }
}

void ModelDownloader::onProgress(const QString& modelId, quint64 serial, qint64 received, qint64 total)
{
    const auto found = m_downloadTasks.constFind(modelId);
    if (found == m_downloadTasks.cend() || found->serial != serial)
        return;
    // Without a length from the server the model's known size stands in; the fraction stays
    // below 1 until the download has really ended.
    double fraction = 0;
    // With a length from the server the fraction is exact, e.g. 50 of 200 bytes gives 0.25.
    // Without one, 995 bytes of a 1000-byte model gives 0.995, which is held at 0.99.
    if (total > 0)
        fraction = static_cast<double>(received) / static_cast<double>(total);
    else if (found->model.size > 0)
        fraction = std::min(0.99, static_cast<double>(received) / static_cast<double>(found->model.size));
    updateProgress(modelId, received, std::max<qint64>(total, 0), std::clamp(fraction, 0.0, 1.0));
}

// Reports a single progress value three ways: the state map, WhisperService and a
// "modelDownloadProgress" notification with the byte counts.
void ModelDownloader::updateProgress(const QString& modelId, qint64 bytesWritten, qint64 totalBytes, double progress)
{
    setState(modelId, DownloadState::downloading(progress));
    m_whisper.setDownloadProgress(modelId, progress);
    m_notifications.post(QString::fromLatin1(NotificationNames::modelDownloadProgress), {},
                         {{QStringLiteral("modelId"), modelId},
                          {QStringLiteral("progress"), progress},
                          {QStringLiteral("bytesWritten"), bytesWritten},
                          {QStringLiteral("totalBytes"), totalBytes}});
}

// A copy of the Transfer is taken because forgetTask or a retry below replaces the table entry
// while this method still needs the file.
void ModelDownloader::onFinished(const QString& modelId, quint64 serial)
{
    auto found = m_downloadTasks.find(modelId);
    if (found == m_downloadTasks.end() || found->serial != serial)
        return;
    Transfer transfer = *found;
    QNetworkReply* reply = transfer.reply;
    if (reply) {
        // Drains any bytes that arrived after the last readyRead, before the file is flushed and
        // closed.
        onReadyRead(modelId, serial);
        reply->deleteLater();
    }

    // Order of precedence: a write failure overrides the network result, and the flush is checked
    // only when nothing else has failed.
    std::optional<ModelDownloadError> error = reply ? attemptError(reply) : ModelDownloadError::downloader(-1, QStringLiteral("The download ended unexpectedly"));
    if (transfer.writeFailed)
        error = ModelDownloadError::downloader(-3, QStringLiteral("Could not write %1: %2").arg(transfer.file->fileName(), transfer.file->errorString()));
    if (!error && !transfer.file->flush())
        error = ModelDownloadError::downloader(-3, QStringLiteral("Could not write %1: %2").arg(transfer.file->fileName(), transfer.file->errorString()));
    transfer.file->close();

    if (error) {
        ModelFileInstaller::removePath(transfer.file->fileName());
        qCWarning(lcRecognition).noquote() << "ModelDownloader: Download from" << transfer.source << "failed for" << modelId << ":" << error->description();
        // Only the primary attempt is retried, and only while WhisperService still lists the
        // model; the fallback's failure is final.
        if (transfer.source == kPrimary) {
            forgetTask(modelId);
            if (const std::optional<WhisperModel> retry = availableModel(modelId)) {
                startDownload(*retry, false);
                return;
            }
        }
        failDownload(modelId, *error);
        return;
    }

    // The model is looked up again so that the installation uses the current entry from
    // WhisperService rather than the one captured when the download started.
    const std::optional<WhisperModel> model = availableModel(modelId);
    if (!model) {
        ModelFileInstaller::removePath(transfer.file->fileName());
        qCWarning(lcRecognition).noquote() << "ModelDownloader: No model found for the finished download" << modelId;
        failDownload(modelId, ModelDownloadError::downloader(-1, QStringLiteral("No model is known for the finished download")));
        return;
    }
    markProcessing(modelId);
    install(transfer.file->fileName(), *model, modelId);
}

// Takes its parameters by value because they must outlive the suspension at co_await.
QCoro::Task<> ModelDownloader::install(QString downloadedFile, WhisperModel model, QString modelId)
{
    // Guards against resuming after this object has been destroyed: once the guard is null, the
    // code that follows the await touches no member.
    QPointer<ModelDownloader> self(this);
    const QString destination = destinationFor(model);
    CheckpointImporter* importer = &m_importer;
    const std::shared_ptr<std::atomic<bool>> cancelled = m_shuttingDown;
    // The worker thread calls this; the queued call moves the update onto this object's thread,
    // where m_installationProgress is read.
    const auto report = [this, modelId](double fraction) {
        QMetaObject::invokeMethod(
            this,
            [this, modelId, fraction] {
                m_installationProgress.insert(modelId, fraction);
                emit installationProgressChanged();
            },
            Qt::QueuedConnection);
    };
    // Any exception from the installation is stored in the future and rethrown by co_await below.
    QFuture<void> work = QtConcurrent::run([downloadedFile, destination, model, importer, report, cancelled](QPromise<void>& promise) {
        try {
            processDownloadedFile(downloadedFile, destination, model, *importer, report, *cancelled);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    // Installation keys come from the same counter as transfer serials, so no two of them are ever
    // equal.
    const quint64 installation = m_nextSerial++;
    m_installations.insert(installation, work);

    // A ModelDownloadError keeps its own domain and code; any other std::exception becomes a
    // downloader error -1 carrying its text.
    std::optional<ModelDownloadError> failure;
    try {
        co_await work;
    } catch (const ModelDownloadError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = ModelDownloadError::downloader(-1, QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    m_installations.remove(installation);
    m_installationProgress.remove(modelId);
    emit installationProgressChanged();
    // The progress entry is removed before the outcome is known, so a failed installation leaves
    // no stale fraction behind.
    if (failure) {
        qCWarning(lcRecognition).noquote() << "ModelDownloader: ERROR - Operation failed:" << failure->description();
        failDownload(modelId, *failure);
        co_return;
    }
    qCInfo(lcRecognition).noquote() << "ModelDownloader: Installed" << model.name << "at" << destination
                                    << "- downloaded:" << m_whisper.isModelDownloaded(modelId);
    markCompleted(modelId);
}

void ModelDownloader::markProcessing(const QString& modelId)
{
    setState(modelId, DownloadState::processing());
}

// Shares its closing steps with failDownload: both clear the active entry and the transfer, so a
// later downloadModel can start over.
void ModelDownloader::markCompleted(const QString& modelId)
{
    setState(modelId, DownloadState::completed());
    setActive(modelId, false);
    forgetTask(modelId);
    m_notifications.post(QString::fromLatin1(NotificationNames::modelDownloadCompleted), modelId);
}

void ModelDownloader::failDownload(const QString& modelId, const ModelDownloadError& error)
{
    setState(modelId, DownloadState::failed(error));
    setActive(modelId, false);
    forgetTask(modelId);
    qCWarning(lcRecognition).noquote() << "💥 ModelDownloader: Download completely failed for " + modelId + " after trying all sources";
    m_notifications.post(QString::fromLatin1(NotificationNames::modelDownloadFailed), {},
                         {{QStringLiteral("modelId"), modelId}, {QStringLiteral("error"), error.description()}});
}

// Emits on every call, even when the state is unchanged.
void ModelDownloader::setState(const QString& modelId, const DownloadState& state)
{
    m_downloadStates.insert(modelId, state);
    emit downloadStatesChanged();
}

// Emits only when membership actually changes, so repeated calls with the same value are silent.
void ModelDownloader::setActive(const QString& modelId, bool active)
{
    if (m_activeDownloads.contains(modelId) == active)
        return;
    if (active)
        m_activeDownloads.insert(modelId);
    else
        m_activeDownloads.remove(modelId);
    emit activeDownloadsChanged();
}

void ModelDownloader::forgetTask(const QString& modelId)
{
    m_downloadTasks.remove(modelId);
}

// Linear search over WhisperService's current list; it returns nullopt once the model has been
// removed from that list.
std::optional<WhisperModel> ModelDownloader::availableModel(const QString& modelId) const
{
    for (const WhisperModel& model : m_whisper.availableModels()) {
        if (upperId(model) == modelId)
            return model;
    }
    return std::nullopt;
}

// Both bundled copies and downloads end at "<modelsDirectory>/<fileName>", which removeLeftovers
// and the installation build their hidden names on.
QString ModelDownloader::destinationFor(const WhisperModel& model) const
{
    return QDir(m_configuration.modelsDirectory).filePath(model.fileName);
}

#include "moc_ModelDownloader.cpp"
