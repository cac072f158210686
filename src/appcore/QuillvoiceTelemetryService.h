#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class UserDefaults;

// The client of the maker's anonymous usage endpoint: one installation ping per installation and
// usage batches that carry only a word count and a dictation count, each with a random
// installation identifier and the application's version. Nothing is sent unless the enabled rule
// holds (statistics sharing on, not in demo mode, not inside a test host). Every failure answers
// false; nothing is retried here.
//
// Main thread only.
class QuillvoiceTelemetryService : public QObject {
    Q_OBJECT
public:
    static constexpr char appSlug[] = "quillvoice";
    static constexpr char installationIDKey[] = "quillvoice.telemetry.installationUUID.v1";
    static constexpr char pingPath[] = "api/device/anonymous/ping";
    static constexpr char usagePath[] = "api/device/anonymous/usage";
    static constexpr qint64 maximumWordCount = 10'000'000;
    static constexpr qint64 maximumTranscriptionCount = 10'000;

    using NetworkFactory = std::function<QNetworkAccessManager*(QObject* parent)>;

    struct Configuration {
        QUrl baseURL;
        // The application's version; empty reads as "unknown". Cut to 64 characters.
        QString appVersion;
        std::chrono::milliseconds timeout = std::chrono::seconds(15);
    };

    QuillvoiceTelemetryService(UserDefaults& defaults, NetworkFactory network, Configuration configuration, std::function<bool()> isEnabled,
                               QObject* parent = nullptr);
    ~QuillvoiceTelemetryService() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static QuillvoiceTelemetryService& shared();

    // The application's enabled rule, asked afresh at every use: off in demo mode and inside a test
    // host, else whatever `statsEnabled` says (statistics sharing, on unless switched off).
    static std::function<bool()> enabledRule(std::function<bool()> statsEnabled, bool testHost);

    // The user-defaults key of the acknowledged installation ping.
    static QString installationReportedKey();

    QString appVersion() const { return m_appVersion; }

    // True when the installation was reported now or earlier. Callers that ask while a ping runs
    // share its answer.
    QCoro::Task<bool> reportInstallationIfNeeded();
    // One usage batch; true only when the server acknowledged it. A batch is never sent before
    // the installation ping was acknowledged.
    QCoro::Task<bool> sendUsage(qint64 wordCount, qint64 transcriptionCount, QUuid batchID);

    // The stored installation identifier (upper case), made and stored when there is no valid one.
    QString installationFingerprint();

signals:
    // A running installation ping ended (the callers that wait for it resume).
    void installationPingFinished(bool reported);

private:
    QCoro::Task<bool> performInstallationPing();
    QCoro::Task<bool> postJSON(QString path, QJsonObject body);
    bool isEnabled() const { return m_isEnabled(); }

    UserDefaults& m_defaults;
    NetworkFactory m_network;
    QUrl m_baseURL;
    QString m_appVersion;
    std::chrono::milliseconds m_timeout;
    std::function<bool()> m_isEnabled;
    bool m_installationPingRunning = false;
};
