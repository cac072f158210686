// A test program that used the sound devices ends cleanly while the sound server keeps reporting
// changes. The multimedia library's client of the sound server lives until the library's static
// objects are destroyed, and it disconnects there without holding its own event loop's lock: a
// report arriving at that moment (another program's stream starting, a volume change) killed the
// process in the client's thread after every test had passed.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <pulse/pulseaudio.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QProcess>

#include <atomic>

namespace {

constexpr char childVariable[] = "QV_SOUND_EXIT_CHILD";
// Each end meets a report only by chance; with the changes below, this many ends met one every
// time the process still destroyed the library's static objects.
constexpr int ends = 30;

// Turns the session microphone's volume up and down as fast as the server takes it, over one
// connection of its own; every client that watches the devices hears of each change.
class VolumeChanges {
public:
    VolumeChanges()
        : m_loop(pa_threaded_mainloop_new())
        , m_context(pa_context_new(pa_threaded_mainloop_get_api(m_loop), "volume changes"))
    {
        pa_context_set_state_callback(m_context, &VolumeChanges::stateChanged, this);
        pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
        pa_threaded_mainloop_start(m_loop);
    }
    ~VolumeChanges()
    {
        pa_threaded_mainloop_lock(m_loop);
        m_stopping = true;
        // The microphone gets back the volume it had: the recording tests after this one measure
        // what reaches it.
        if (m_original.channels > 0) {
            if (pa_operation* operation = pa_context_set_source_volume_by_name(m_context, "qv_mic", &m_original,
                                                                                &VolumeChanges::restored, this)) {
                while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
                    pa_threaded_mainloop_wait(m_loop);
                pa_operation_unref(operation);
            }
        }
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
    VolumeChanges(const VolumeChanges&) = delete;
    VolumeChanges& operator=(const VolumeChanges&) = delete;

    int made() const { return m_made; }

private:
    static void stateChanged(pa_context* context, void* self)
    {
        if (pa_context_get_state(context) != PA_CONTEXT_READY)
            return;
        // Keep the volume it starts with, then begin the changes.
        if (pa_operation* operation = pa_context_get_source_info_by_name(context, "qv_mic", &VolumeChanges::sourceInfo, self))
            pa_operation_unref(operation);
    }
    static void sourceInfo(pa_context*, const pa_source_info* info, int last, void* self)
    {
        auto* changes = static_cast<VolumeChanges*>(self);
        if (info)
            changes->m_original = info->volume;
        else if (last)
            changes->next();
    }
    static void restored(pa_context*, int, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<VolumeChanges*>(self)->m_loop, 0);
    }
    static void changed(pa_context*, int success, void* self)
    {
        auto* changes = static_cast<VolumeChanges*>(self);
        if (success)
            ++changes->m_made;
        changes->next();
    }
    // On the loop's thread.
    void next()
    {
        if (m_stopping)
            return;
        pa_cvolume volume;
        pa_cvolume_set(&volume, 1, m_loud ? PA_VOLUME_NORM * 6 / 10 : PA_VOLUME_NORM * 4 / 10);
        m_loud = !m_loud;
        if (pa_operation* operation = pa_context_set_source_volume_by_name(m_context, "qv_mic", &volume, &VolumeChanges::changed, this))
            pa_operation_unref(operation);
    }

    pa_threaded_mainloop* m_loop;
    pa_context* m_context;
    bool m_stopping = false;
    bool m_loud = false;
    pa_cvolume m_original{};
    std::atomic<int> m_made = 0;
};

} // namespace

TEST(SoundServerExit, AProgramThatListedTheSoundDevicesEndsCleanlyWhileTheServerReportsChanges)
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        // The child: watch the sound devices the way the application does, then end.
        QMediaDevices devices;
        EXPECT_FALSE(QMediaDevices::audioInputs().isEmpty());
        testsupport::processEvents();
        return;
    }

    VolumeChanges changes;
    ASSERT_TRUE(testsupport::waitUntil([&] { return changes.made() > 0; })) << "the microphone's volume could not be changed";

    const QString self = QCoreApplication::applicationFilePath();
    const QString filter = QStringLiteral("--gtest_filter=SoundServerExit.*");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int end = 0; end < ends; ++end) {
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(self, {filter});
        ASSERT_TRUE(child.waitForFinished(60000));
        const std::string output = child.readAll().toStdString();
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "end " << end << " crashed:\n" << output;
        ASSERT_EQ(child.exitCode(), 0) << "end " << end << ":\n" << output;
    }
}
