/*
 * Runs the given ffmpeg program with -version without blocking, and turns its standard output into
 * a Report for the acknowledgment texts. start launches the process at most once. Every outcome
 * goes through finish, which stores the report and emits finished() only the first time: an empty
 * program, a failure to start, and an exit are all handled this way. parse and the text builders
 * are static and need no running look-up.
 */
#include "help/FFmpegVersion.h"

#include <QMetaObject>
#include <QProcess>
#include <QRegularExpression>

FFmpegVersion::FFmpegVersion(QString program, QObject* parent)
    : QObject(parent)
    , m_program(std::move(program))
{
}

FFmpegVersion::~FFmpegVersion() = default;

void FFmpegVersion::start()
{
    // m_started makes every later call a no-op, even after the look-up has ended.
    if (m_started)
        return;
    m_started = true;
    if (m_program.isEmpty()) {
        // The result is queued, so finished() comes after start returns, also when there is no
        // program.
        QMetaObject::invokeMethod(this, [this] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    // The null device as stdin, together with -nostdin, keeps ffmpeg from waiting for input.
    m_process->setArguments({QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-version")});
    m_process->setStandardInputFile(QProcess::nullDevice());
    // Output is parsed only after a normal exit with code 0. A crash or a non-zero code gives no
    // report. Standard error is never read.
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QString output = QString::fromUtf8(m_process->readAllStandardOutput());
        finish(status == QProcess::NormalExit && code == 0 ? parse(output) : std::nullopt);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failure to start ends the look-up here. Other errors are left to the finished
        // handler.
        if (error == QProcess::FailedToStart)
            finish(std::nullopt);
    });
    m_process->start();
}

std::optional<FFmpegVersion::Report> FFmpegVersion::parse(const QString& output)
{
    static const QRegularExpression versionLine(QStringLiteral("^ffmpeg version (\\S+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression buildLine(QStringLiteral("^built with (.+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch version = versionLine.match(output);
    // Without a version line there is no report, even if a build line is present.
    if (!version.hasMatch())
        return std::nullopt;
    Report report;
    report.version = version.captured(1);
    const QRegularExpressionMatch build = buildLine.match(output);
    if (build.hasMatch())
        report.build = build.captured(1).trimmed();
    return report;
}

void FFmpegVersion::finish(const std::optional<Report>& report)
{
    // Later calls, such as a finished signal after an error, are ignored.
    if (m_finished)
        return;
    m_finished = true;
    m_report = report;
    emit finished();
}

QStringList FFmpegVersion::noticeTexts(const std::optional<Report>& report, bool finished)
{
    QString program;
    // There are three wordings. A known version appends ", built with …" only when the build is
    // non-empty, for example "(ffmpeg 6.1, built with gcc 13)". An ended look-up without a report
    // says none was found. A look-up still running names no version.
    if (report) {
        program = QStringLiteral("the FFmpeg program installed on this system (ffmpeg ") + report->version;
        if (!report->build.isEmpty())
            program += QStringLiteral(", built with ") + report->build;
        program += QLatin1Char(')');
    } else if (finished) {
        program = QStringLiteral("the FFmpeg program installed on this system (none was found)");
    } else {
        program = QStringLiteral("the FFmpeg program installed on this system");
    }
    return {
        QStringLiteral("Quillvoice runs ") + program
            + QStringLiteral(" to read and write audio files; FFmpeg is not bundled with Quillvoice or linked into it. FFmpeg and other "
                             "third-party components retain their own licences; Quillvoice\u2019s proprietary components use the bundled "
                             "Quillvoice licence."),
        QStringLiteral("FFmpeg is licensed under the GNU Lesser General Public License (LGPL) version 2.1 or later; builds that include "
                       "GPL components, as distribution packages often do, are covered by the GNU General Public License. Its source "
                       "code is available from FFmpeg\u2019s releases page below and from your distribution."),
    };
}

QString FFmpegVersion::opusNoticeText()
{
    // A fixed text that does not depend on the look-up.
    return QStringLiteral("Quillvoice encodes the compressed audio archives for History storage and downloads with the libopus library of "
                          "this system, through the FFmpeg program. libopus is licensed under the BSD 3-Clause License.");
}

#include "moc_FFmpegVersion.cpp"
