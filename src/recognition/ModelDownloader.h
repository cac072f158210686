#pragma once

#include "recognition/DownloadState.h"
#include "storage/WhisperModel.h"

#include <QFuture>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class CheckpointImporter;
class NotificationCenter;
class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class WhisperService;

// Downloads on-device speech models and installs them into the models folder, keeping a small
// state per model (keyed by the upper-case id text) and announcing start, progress, completion
// and final failure on the notification bus ("modelDownloadStarted", "modelDownloadProgress",
// "modelDownloadCompleted", "modelDownloadFailed").
//
// Each model is tried at its own address first and once more at the retry address; a reply that
// is not 2xx counts as a failed attempt. The body is written to a hidden file in the models folder
// as it arrives, after a check that the model fits twice into the free space; a failed attempt
// removes its file. The finished file is installed off the main thread: a zip archive is unpacked
// in process, a model checkpoint (.nemo) goes through the checkpoint importer, anything else is
// moved as it is; the result is built under a hidden name and renamed into place, and the
// downloaded file is deleted afterwards. Every final failure posts "modelDownloadFailed".
//
// State lives on the main thread.
class ModelDownloader : public QObject {
    Q_OBJECT

public:
    struct Configuration {
        QString modelsDirectory;
        // Files shipped with the application (a "<file name>.bin" there is a bundled model).
        QString resourcesFolder;
        // The vendor's model download host: the retry address is "<host>/models/<file name>.zip".
        QUrl modelHost = QUrl(QStringLiteral("https://models.quillvoice.app/"));
        // A request fails after this long without data.
        std::chrono::milliseconds transferTimeout{60'000};
    };

    using NetworkFactory = std::function<QNetworkAccessManager*(QObject* parent)>;

    ModelDownloader(WhisperService& whisper, NotificationCenter& notifications, CheckpointImporter& importer,
                    Configuration configuration, NetworkFactory networkFactory, QObject* parent = nullptr);
    ~ModelDownloader() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static ModelDownloader& shared();

    // The free bytes every downloader sees in place of its models folder's disk: tests set it, so
    // that the space a model needs (twice its size, 5 GB for the default model) is not asked of the
    // machine they run on. nullopt reads the disk again.
    static void setFreeSpaceOverride(std::optional<qint64> bytes);

    // Ends the downloads in flight (without a retry, removing their partial files) and asks the
    // running installations to stop soon. The destructor does the same and then waits for them.
    void shutDown();

    const QMap<QString, DownloadState>& downloadStates() const { return m_downloadStates; }
    std::optional<DownloadState> downloadState(const QString& modelId) const;
    const QSet<QString>& activeDownloads() const { return m_activeDownloads; }
    // The fraction of an installation in progress (unpacking or importing), per model.
    const QMap<QString, double>& installationProgress() const { return m_installationProgress; }

    // Starts whatever the model needs: nothing (installed or already downloading), a copy of the
    // model shipped with the application, or a download. Never fails; outcomes arrive through the
    // states and the notifications.
    void downloadModel(const WhisperModel& model);

    // Steps, also used by the installation.
    void copyBundledModel(const WhisperModel& model);
    void startDownload(const WhisperModel& model, bool fromPrimary);
    QUrl retryAddress(const WhisperModel& model) const;
    void markProcessing(const QString& modelId);
    void markCompleted(const QString& modelId);
    // Final failure of the download or the installation: state, bookkeeping and "modelDownloadFailed".
    void failDownload(const QString& modelId, const ModelDownloadError& error);
    void updateProgress(const QString& modelId, qint64 bytesWritten, qint64 totalBytes, double progress);

    // The installation proper (runs on a worker thread): puts the downloaded file at
    // `destination`. Throws ModelDownloadError; the downloaded file is gone afterwards in every case.
    static void processDownloadedFile(const QString& downloadedFile, const QString& destination, const WhisperModel& model,
                                      CheckpointImporter& importer, const std::function<void(double)>& progress,
                                      const std::atomic<bool>& cancelled);

signals:
    void downloadStatesChanged();
    void activeDownloadsChanged();
    void installationProgressChanged();

private:
    struct Transfer {
        quint64 serial = 0;
        WhisperModel model;
        QString source; // "primary" or "fallback"
        QPointer<QNetworkReply> reply;
        std::shared_ptr<QFile> file;
        bool writeFailed = false;
    };

    // Partial downloads and staging folders left by an earlier run that ended mid-way.
    void removeLeftovers();
    void setState(const QString& modelId, const DownloadState& state);
    void setActive(const QString& modelId, bool active);
    void forgetTask(const QString& modelId);
    void onReadyRead(const QString& modelId, quint64 serial);
    void onProgress(const QString& modelId, quint64 serial, qint64 received, qint64 total);
    void onFinished(const QString& modelId, quint64 serial);
    QCoro::Task<> install(QString downloadedFile, WhisperModel model, QString modelId);
    std::optional<WhisperModel> availableModel(const QString& modelId) const;
    QString destinationFor(const WhisperModel& model) const;

    WhisperService& m_whisper;
    NotificationCenter& m_notifications;
    CheckpointImporter& m_importer;
    Configuration m_configuration;
    NetworkFactory m_networkFactory;
    QNetworkAccessManager* m_network = nullptr;

    QMap<QString, DownloadState> m_downloadStates;
    QSet<QString> m_activeDownloads;
    QHash<QString, Transfer> m_downloadTasks;
    QMap<QString, double> m_installationProgress;
    // Installations running on the thread pool; the destructor cancels and waits for them.
    QMap<quint64, QFuture<void>> m_installations;
    quint64 m_nextSerial = 1;
    std::shared_ptr<std::atomic<bool>> m_shuttingDown = std::make_shared<std::atomic<bool>>(false);
};
