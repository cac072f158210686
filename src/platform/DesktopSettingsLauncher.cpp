/*
 * Opens a desktop settings page by trying known settings programs in order. The program lookup and
 * the process start are passed in as functions, so tests can replace both; the default constructor
 * searches the executable path and starts a detached process.
 */
#include "platform/SettingsLauncher.h"

#include <QProcess>
#include <QStandardPaths>

#include <utility>

DesktopSettingsLauncher::DesktopSettingsLauncher()
    : DesktopSettingsLauncher([](const QString& program) { return QStandardPaths::findExecutable(program); },
                              [](const QString& program, const QStringList& arguments) {
                                  return QProcess::startDetached(program, arguments);
                              })
{
}

DesktopSettingsLauncher::DesktopSettingsLauncher(Finder find, Starter start)
    : m_find(std::move(find))
    , m_start(std::move(start))
{
}

bool DesktopSettingsLauncher::open(Page page)
{
    struct Candidate {
        const char* program;
        QStringList arguments;
    };
    std::vector<Candidate> candidates;
    // Sound tries the GNOME panel, then the KDE module, then pavucontrol on its fourth tab; any
    // other page opens the accessibility settings of GNOME or KDE.
    if (page == Page::Sound) {
        candidates = {{"gnome-control-center", {QStringLiteral("sound")}},
                      {"systemsettings", {QStringLiteral("kcm_pulseaudio")}},
                      {"pavucontrol", {QStringLiteral("--tab=4")}}};
    } else {
        candidates = {{"gnome-control-center", {QStringLiteral("universal-access")}},
                      {"systemsettings", {QStringLiteral("kcm_access")}}};
    }
    for (const Candidate& candidate : candidates) {
        const QString path = m_find(QString::fromLatin1(candidate.program));
        // A candidate that is not found or fails to start is skipped for the next one. With only
        // pavucontrol installed, a Sound request finds nothing for the first two and starts
        // pavucontrol.
        if (!path.isEmpty() && m_start(path, candidate.arguments))
            return true;
    }
    // False only when no candidate could be started.
    return false;
}
