#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Opens the desktop's settings at a page.
class SettingsLauncher {
public:
    enum class Page { Sound, Accessibility };

    virtual ~SettingsLauncher() = default;
    // False when no settings program of the desktop could be started.
    virtual bool open(Page page) = 0;
};

// Starts the first settings program found on the PATH: GNOME Settings, KDE System Settings, or
// the PulseAudio volume control for the sound page.
class DesktopSettingsLauncher final : public SettingsLauncher {
public:
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
    using Finder = std::function<QString(const QString& program)>;

    DesktopSettingsLauncher();
    // Tests pass their own PATH look-up and process start.
    DesktopSettingsLauncher(Finder find, Starter start);

    bool open(Page page) override;

private:
    Finder m_find;
    Starter m_start;
};

// Test double.
class RecordingSettingsLauncher final : public SettingsLauncher {
public:
    bool open(Page page) override
    {
        opened.push_back(page);
        return true;
    }
    std::vector<Page> opened;
};
