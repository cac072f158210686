/*
 * Manages this program's autostart desktop entry. The constructor fills in the default folder and
 * program and reads whether the entry exists. enable writes the entry and disable deletes it, and
 * only a success moves m_enabled through setEnabled, which emits the change.
 */
#include "platform/LaunchAtLoginService.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

namespace {

// Exec lines quote arguments with double quotes, escaping ", `, $ and \ inside.
QString quotedExec(const QString& program)
{
    QString escaped;
    for (const QChar c : program) {
        // A path holding a quote, such as /opt/a"b, becomes "/opt/a\"b" in the Exec line.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'"' + escaped + u'"';
}

} // namespace

LaunchAtLoginService::LaunchAtLoginService(QString autostartFolder, QString program, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(autostartFolder))
    , m_program(std::move(program))
{
    if (m_folder.isEmpty())
        m_folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("autostart"));
    if (m_program.isEmpty())
        m_program = QCoreApplication::applicationFilePath();
    // The state is read from disk only here; afterwards only enable and disable change it.
    m_enabled = QFileInfo(entryPath()).isFile();
}

QString LaunchAtLoginService::entryPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("quillvoice.desktop"));
}

void LaunchAtLoginService::enable()
{
    QString failure;
    if (!QDir().mkpath(m_folder)) {
        failure = QStringLiteral("the folder %1 cannot be created").arg(m_folder);
    } else {
        // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
        // write leaves any old entry in place.
        QSaveFile file(entryPath());
        const QByteArray entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quillvoice\nExec=%1\n"
                                                "X-GNOME-Autostart-enabled=true\n")
                                     .arg(quotedExec(m_program))
                                     .toUtf8();
        // A short write also counts as failure.
        if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size() || !file.commit())
            failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        qCWarning(lcPlatform).noquote() << "[LaunchAtLogin] Failed to enable:" << failure;
        return;
    }
    qCInfo(lcPlatform).noquote() << "[LaunchAtLogin] Successfully enabled";
    setEnabled(true);
}

void LaunchAtLoginService::disable()
{
    QFile file(entryPath());
    // A missing entry counts as already disabled, so disable logs success and clears the flag.
    if (file.exists() && !file.remove()) {
        qCWarning(lcPlatform).noquote() << "[LaunchAtLogin] Failed to disable:" << file.errorString();
        return;
    }
    qCInfo(lcPlatform).noquote() << "[LaunchAtLogin] Successfully disabled";
    setEnabled(false);
}

void LaunchAtLoginService::setEnabled(bool enabled)
{
    // Repeating enable or disable emits nothing the second time.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit isEnabledChanged(enabled);
}
