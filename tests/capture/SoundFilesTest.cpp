// The shipped sound cues and how sounds and settings pages are found on this desktop.
#include "CaptureTestSupport.h"

#include "capture/SoundEffectService.h"
#include "platform/linux/PulseSoundEffectLibrary.h"
#include "platform/SettingsLauncher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

TEST(SoundFilesTest, EveryCueIsAReadableWavEndingInSilence)
{
    // Folder of the shipped sounds, given to the build as QV_SOUNDS_FOLDER.
    const QDir sounds(QStringLiteral(QV_SOUNDS_FOLDER));
    // Every system sound name plus the start and stop cues must exist as a WAV file in that
    // folder.
    QStringList names = SoundEffectService::systemSoundNames;
    names << QStringLiteral("start") << QStringLiteral("stop");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = sounds.filePath(name + QStringLiteral(".wav"));
        ASSERT_TRUE(PulseSoundEffectLibrary::isReadableWav(path));
        const testsupport::WavInfo info = testsupport::readWavInfo(path);
        const std::vector<qint16> samples = testsupport::readWavSamples(path);
        ASSERT_EQ(info.channels, 1);
        // Audible, then at least 200 ms of silence, so that a player that cuts the end of a sound
        // short loses nothing of the cue.
        const auto loud = std::find_if(samples.rbegin(), samples.rend(), [](qint16 s) { return std::abs(int(s)) > 64; });
        // A file that is quiet throughout fails here.
        ASSERT_NE(loud, samples.rend());
        EXPECT_GE(double(loud - samples.rbegin()) / info.sampleRate, 0.2);
    }

    testsupport::TempFolder folder;
    const QString fake = folder.filePath(QStringLiteral("fake.wav"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Bytes that are no WAV file and a path that does not exist must both be rejected.
    file.write("not a sound");
    file.close();
    EXPECT_FALSE(PulseSoundEffectLibrary::isReadableWav(fake));
    EXPECT_FALSE(PulseSoundEffectLibrary::isReadableWav(folder.filePath(QStringLiteral("missing.wav"))));
    PulseSoundEffectLibrary library(sounds.path());
    // A name holding path parts is refused rather than resolved against the sounds folder.
    EXPECT_EQ(library.systemSound(QStringLiteral("../sounds/Tink")), nullptr);
}

TEST(SoundFilesTest, TheSettingsPageOpensInTheFirstSettingsProgramFound)
{
    using Page = SettingsLauncher::Page;
    struct Case {
        const char* name;
        QStringList installed;
        Page page;
        QString expected; // program and arguments, or empty when nothing starts
    };
    const std::vector<Case> cases = {
        {"GNOME, sound", {QStringLiteral("gnome-control-center"), QStringLiteral("pavucontrol")}, Page::Sound,
         QStringLiteral("/usr/bin/gnome-control-center sound")},
        {"GNOME, accessibility", {QStringLiteral("gnome-control-center")}, Page::Accessibility,
         QStringLiteral("/usr/bin/gnome-control-center universal-access")},
        {"KDE, accessibility", {QStringLiteral("systemsettings")}, Page::Accessibility, QStringLiteral("/usr/bin/systemsettings kcm_access")},
        {"volume control only, sound", {QStringLiteral("pavucontrol")}, Page::Sound, QStringLiteral("/usr/bin/pavucontrol --tab=4")},
        {"volume control only, accessibility", {QStringLiteral("pavucontrol")}, Page::Accessibility, QString()},
        {"nothing installed", {}, Page::Sound, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString started;
        // The first function stands in for a program lookup and gives a path only for installed
        // names. The second records the started command line and reports that starting worked.
        DesktopSettingsLauncher launcher(
            [&](const QString& program) { return c.installed.contains(program) ? QStringLiteral("/usr/bin/") + program : QString(); },
            [&](const QString& program, const QStringList& arguments) {
                started = (QStringList{program} + arguments).join(QLatin1Char(' '));
                return true;
            });
        // open() reports whether a program was started. GNOME wins over the volume control when
        // both are installed, and the volume control has no accessibility page.
        EXPECT_EQ(launcher.open(c.page), !c.expected.isEmpty());
        EXPECT_EQ(started, c.expected);
    }
}
