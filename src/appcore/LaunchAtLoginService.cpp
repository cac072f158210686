/*
 * Registers the application to start at login by writing a quillvoice.desktop entry into an
 * autostart folder, and unregisters it by deleting that file. The constructor reads any existing
 * entry once to seed the state. enable() and disable() change the file first and only then update
 * the state through setEnabled, which emits isEnabledChanged on a flip. Failures are only logged
 * and leave the state as it was.
 */
#include "appcore/LaunchAtLoginService.h"

#include "appcore/AppCoreLog.h"
#include "platform/AppLog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr char entryName[] = "quillvoice.desktop";

void logLine(const QString& line)
{
    AppLog::write(lcAppCore(), "LaunchAtLoginService", QStringLiteral("[LaunchAtLogin] ") + line);
}

// The value of `key` in the [Desktop Entry] group, absent when the line is not there.
std::optional<QString> entryValue(const QString& entry, const QString& key)
{
    // Keys count only inside [Desktop Entry]. Lines before any group header or in other groups are
    // skipped, and the first matching key wins.
    bool inMainGroup = false;
    const QStringList lines = entry.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The check equals > 0 skips lines with no key. Keys are compared exactly, so hidden does
        // not match Hidden.
        if (equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

LaunchAtLoginService::LaunchAtLoginService(QString autostartFolder, QString executable, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(autostartFolder))
    , m_executable(std::move(executable))
{
    // The state starts from the file on disk, so an entry already present shows as enabled.
    m_isEnabled = readStatus();
}

QString LaunchAtLoginService::defaultAutostartFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("autostart"));
}

QString LaunchAtLoginService::entryPath() const
{
    return QDir(m_folder).filePath(QLatin1String(entryName));
}

// First escapes for Exec quoting, then for the string value. In /opt/a$b the $ gets a backslash,
// which the doubling turns into two, giving "/opt/a\\$b" with the surrounding quotes.
QString LaunchAtLoginService::execValue(const QString& program)
{
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Inside a string value of the entry, a backslash is itself escaped once more, and a per
    // cent sign starts a field code unless doubled.
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    // Newlines are escaped after the doubling, so their single backslash is not doubled as well.
    quoted.replace(QLatin1String("\n"), QLatin1String("\\n"));
    quoted.replace(QLatin1String("\r"), QLatin1String("\\r"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool LaunchAtLoginService::readStatus() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 64 KiB, so a longer entry is judged on its start alone.
    const QString entry = QString::fromUtf8(file.read(64 * 1024));
    // Enabled means the file is readable, Hidden is not true, X-GNOME-Autostart-enabled is not
    // false, and an Exec line is present.
    if (entryValue(entry, QStringLiteral("Hidden")).value_or(QString()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return false;
    if (entryValue(entry, QStringLiteral("X-GNOME-Autostart-enabled")).value_or(QString()).compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return entryValue(entry, QStringLiteral("Exec")).has_value();
}

void LaunchAtLoginService::setEnabled(bool enabled)
{
    // Emits only on a real change, so enabling twice rewrites the file but signals nothing.
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    emit isEnabledChanged(enabled);
}

void LaunchAtLoginService::enable()
{
    if (!QDir().mkpath(m_folder)) {
        logLine(QStringLiteral("Failed to enable: the folder %1 cannot be created").arg(m_folder));
        return;
    }
    // QSaveFile replaces the entry only on commit, so a failed write leaves any old entry
    // untouched.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        logLine(QStringLiteral("Failed to enable: ") + file.errorString());
        return;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quillvoice\n"
                                         "Comment=Dictation at the cursor\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(m_executable));
    file.write(entry.toUtf8());
    if (!file.commit()) {
        logLine(QStringLiteral("Failed to enable: ") + file.errorString());
        return;
    }
    setEnabled(true);
    logLine(QStringLiteral("Successfully enabled"));
}

void LaunchAtLoginService::disable()
{
    QFile file(entryPath());
    // A missing entry is logged as a failure, and the state stays unchanged.
    if (!file.exists()) {
        logLine(QStringLiteral("Failed to disable: the application is not registered to start at login"));
        return;
    }
    if (!file.remove()) {
        logLine(QStringLiteral("Failed to disable: ") + file.errorString());
        return;
    }
    setEnabled(false);
    logLine(QStringLiteral("Successfully disabled"));
}

#include "moc_LaunchAtLoginService.cpp"
