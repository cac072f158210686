#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;

// Asks the system's ffmpeg for its version (`ffmpeg -version`) without waiting for it: the
// acknowledgments name the program the application really runs. Main thread only.
class FFmpegVersion : public QObject {
    Q_OBJECT
public:
    struct Report {
        // "5.1.9-0+deb12u1"
        QString version;
        // "gcc 12 (Debian 12.2.0-14+deb12u1)"; empty when the program does not say.
        QString build;
        bool operator==(const Report&) const = default;
    };

    // `program`: the ffmpeg executable; empty when none was found.
    explicit FFmpegVersion(QString program, QObject* parent = nullptr);
    ~FFmpegVersion() override;

    // Starts the look-up once; finished() follows (at once without a program).
    void start();
    bool isFinished() const { return m_finished; }
    // Nothing when no program ran or it did not name its version.
    const std::optional<Report>& report() const { return m_report; }

    // Reads the first lines of `ffmpeg -version`.
    static std::optional<Report> parse(const QString& output);

    // The acknowledgment of FFmpeg: which program runs (its version and build once known) and its
    // licence. `finished`: the look-up has ended.
    static QStringList noticeTexts(const std::optional<Report>& report, bool finished);
    // The acknowledgment of libopus.
    static QString opusNoticeText();

signals:
    void finished();

private:
    void finish(const std::optional<Report>& report);

    QString m_program;
    QProcess* m_process = nullptr;
    bool m_started = false;
    bool m_finished = false;
    std::optional<Report> m_report;
};
