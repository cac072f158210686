// The start and stop sounds: which sound is chosen from the settings and its fallbacks, the
// settings reset, and the playing rules.
#include "TestSupport.h"

#include "capture/SoundEffectService.h"
#include "platform/UserDefaults.h"
#include "platform/FakeSoundEffectLibrary.h"

#include <gtest/gtest.h>

#include <QDir>

using testsupport::TempFolder;

namespace {

// Builds the service over stored defaults and a fake sound library inside a temporary folder.
// folder is declared first, so it exists when the initializer list uses it. resources is only a
// path that is never created, so the fake library takes readability from readableFiles.
struct SoundFixture {
    SoundFixture()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , resources(folder.filePath(QStringLiteral("resources")))
    {
        library.systemNames = {QStringLiteral("Tink"), QStringLiteral("Pop"), QStringLiteral("Glass")};
        library.readableFiles = {file(QStringLiteral("start")), file(QStringLiteral("stop")), file(QStringLiteral("chime"))};
    }
    // Path of a bundled sound by name, resources/sounds/<name>.wav, the same form listed in
    // readableFiles.
    QString file(const QString& name) const { return QDir(resources).filePath(QStringLiteral("sounds/") + name + QStringLiteral(".wav")); }
    std::unique_ptr<SoundEffectService> service() { return std::make_unique<SoundEffectService>(defaults, library, resources); }
    // Valid only because every sound the service holds comes from the fake library.
    FakeSoundEffect* fake(SoundEffect* sound) { return static_cast<FakeSoundEffect*>(sound); }
    // Turns a missing sound into the text none so table rows can expect it.
    QString origin(SoundEffect* sound) { return sound ? fake(sound)->origin() : QStringLiteral("none"); }

    TempFolder folder;
    UserDefaults defaults;
    QString resources;
    FakeSoundEffectLibrary library;
};

} // namespace

TEST(SoundEffectServiceTest, ChoosesTheSoundsFromTheSettingsWithTheirFallbacks)
{
    struct Case {
        const char* name;
        std::optional<qint64> version;
        std::optional<QString> startSound;
        std::optional<QString> stopSound;
        QStringList missingSystemSounds;
        QString expectedStart;
        QString expectedStop;
    };
    // Settings version 6 keeps stored names, while no version or an older one resets them to the
    // bundled start and stop files. Names the library does not know, paths included, fall back to
    // the system sounds Tink and Pop. When those are missing too, there is no sound at all.
    const std::vector<Case> cases = {
        {"defaults", 6, std::nullopt, std::nullopt, {}, QStringLiteral("file:start"), QStringLiteral("file:stop")},
        {"a system sound and a resource", 6, QStringLiteral("Glass"), QStringLiteral("chime"), {}, QStringLiteral("system:Glass"),
         QStringLiteral("file:chime")},
        // A first start (no version) clears what was stored before.
        {"names stored before the reset", std::nullopt, QStringLiteral("Glass"), QStringLiteral("chime"), {}, QStringLiteral("file:start"),
         QStringLiteral("file:stop")},
        {"old version", 5, QStringLiteral("Glass"), QStringLiteral("chime"), {}, QStringLiteral("file:start"), QStringLiteral("file:stop")},
        {"unknown names fall back", 6, QStringLiteral("nothing"), QStringLiteral("Funk"), {}, QStringLiteral("system:Tink"),
         QStringLiteral("system:Pop")},
        {"a path is no sound name", 6, QStringLiteral("../resources/sounds/chime"), QStringLiteral("/etc/passwd"), {},
         QStringLiteral("system:Tink"), QStringLiteral("system:Pop")},
        {"no fallback either", 6, QStringLiteral("nothing"), QStringLiteral("nothing"), {QStringLiteral("Tink"), QStringLiteral("Pop")},
         QStringLiteral("none"), QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundFixture f;
        if (c.version)
            f.defaults.setInteger(QStringLiteral("recording.settingsVersion"), *c.version);
        if (c.startSound)
            f.defaults.setString(QStringLiteral("recording.startSound"), *c.startSound);
        if (c.stopSound)
            f.defaults.setString(QStringLiteral("recording.stopSound"), *c.stopSound);
        for (const QString& name : c.missingSystemSounds)
            f.library.systemNames.remove(name);
        auto sounds = f.service();
        // Origins are file: plus the full path. This strips the folder and the .wav ending, so
        // file:<resources>/sounds/start.wav compares as file:start.
        const QString prefix = QStringLiteral("file:") + f.resources + QStringLiteral("/sounds/");
        EXPECT_EQ(f.origin(sounds->startRecordingSound()).replace(prefix, QStringLiteral("file:")).remove(QStringLiteral(".wav")), c.expectedStart);
        EXPECT_EQ(f.origin(sounds->stopRecordingSound()).replace(prefix, QStringLiteral("file:")).remove(QStringLiteral(".wav")), c.expectedStop);
        // After construction the stored version is at least 6: no version or 5 becomes 6, and 6
        // stays 6.
        EXPECT_EQ(f.defaults.integerValue(QStringLiteral("recording.settingsVersion")), std::max<qint64>(6, c.version.value_or(0)));
        // A missing sound plays nothing, not even the beep.
        sounds->playStartSound();
        EXPECT_EQ(f.library.beeps, 0);
    }
}

TEST(SoundEffectServiceTest, EnabledFlagAndVolumeComeFromTheSettings)
{
    struct Case {
        const char* name;
        QString enabled;
        QString volume;
        bool expectedEnabled;
        float expectedVolume;
    };
    const std::vector<Case> cases = {
        {"unset", QString(), QString(), true, 0.075F},
        {"off, half volume", QStringLiteral("false"), QStringLiteral("0.5"), false, 0.5F},
        {"texts are ignored", QStringLiteral("loud"), QStringLiteral("loud"), true, 0.075F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundFixture f;
        // Marks the settings current, as in the first table, so the first-start reset does not
        // apply.
        f.defaults.setInteger(QStringLiteral("recording.settingsVersion"), 6);
        if (!c.enabled.isNull())
            f.defaults.setString(QStringLiteral("recording.soundEnabled"), c.enabled);
        if (!c.volume.isNull())
            f.defaults.setString(QStringLiteral("recording.soundVolume"), c.volume);
        auto sounds = f.service();
        EXPECT_EQ(sounds->soundEnabled(), c.expectedEnabled);
        EXPECT_FLOAT_EQ(sounds->volume(), c.expectedVolume);
        EXPECT_FLOAT_EQ(f.fake(sounds->startRecordingSound())->volume(), c.expectedVolume);

        sounds->playStartSound();
        sounds->playStopSound();
        const int plays = f.fake(sounds->startRecordingSound())->playCount() + f.fake(sounds->stopRecordingSound())->playCount();
        // When sound is disabled, neither sound plays; in no case is the beep used.
        EXPECT_EQ(plays, c.expectedEnabled ? 2 : 0);
        EXPECT_EQ(f.library.beeps, 0);
    }
}

TEST(SoundEffectServiceTest, PlayingRules)
{
    SoundFixture f;
    f.defaults.setInteger(QStringLiteral("recording.settingsVersion"), 6);
    auto sounds = f.service();
    FakeSoundEffect* start = f.fake(sounds->startRecordingSound());
    FakeSoundEffect* stop = f.fake(sounds->stopRecordingSound());

    // Twice quickly plays once.
    sounds->playStartSound();
    sounds->playStartSound();
    EXPECT_EQ(start->playCount(), 1);
    EXPECT_TRUE(sounds->isPlayingStart());

    // The stop sound cuts the start sound off.
    sounds->playStopSound();
    EXPECT_FALSE(start->isPlaying());
    EXPECT_FALSE(sounds->isPlayingStart());
    EXPECT_TRUE(stop->isPlaying());

    // Played to its end, it can play again.
    stop->finish();
    EXPECT_FALSE(sounds->isPlayingStop());
    sounds->playStopSound();
    EXPECT_EQ(stop->playCount(), 2);

    // A sound that refuses to start is replaced by the beep.
    SoundFixture refusing;
    refusing.defaults.setInteger(QStringLiteral("recording.settingsVersion"), 6);
    // Origins of sounds the fake library will refuse to start, written in the same file: form.
    refusing.library.refusing = {QStringLiteral("file:") + refusing.file(QStringLiteral("start"))};
    auto refusingSounds = refusing.service();
    refusingSounds->playStartSound();
    EXPECT_EQ(refusing.library.beeps, 1);
    EXPECT_FALSE(refusingSounds->isPlayingStart());
}
