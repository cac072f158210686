/*
 * Plays short WAV sounds through a PulseAudio threaded main loop, and rings the X11 bell for
 * beeps. The library decodes a file with libsndfile into 16-bit samples and gives each
 * PulseSoundEffect the shared Connection. play opens a new stream under the loop's lock. The
 * stream's state callback writes every sample once the stream is ready, then drains it; the drain
 * or a failed stream posts streamEnded to the effect's thread, which emits finishedPlaying. A play
 * counter makes late callbacks from an earlier play do nothing.
 */
#include "platform/linux/PulseSoundEffectLibrary.h"

#include "platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include <pulse/pulseaudio.h>
#include <sndfile.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>

namespace pulsesound {

// One connection to the sound server, its events handled on a thread of its own. Every call into
// it is made under its lock (Lock); its callbacks run with the lock held.
class Connection {
public:
    Connection()
        : m_loop(pa_threaded_mainloop_new())
    {
        // If the loop thread cannot start, m_loop stays null, and every later call finds no
        // context and takes no lock.
        if (m_loop && pa_threaded_mainloop_start(m_loop) < 0) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }
    ~Connection()
    {
        if (!m_loop)
            return;
        // The context is dropped under the lock before the loop thread stops, since its callbacks
        // run on that thread.
        pa_threaded_mainloop_lock(m_loop);
        dropContext();
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    pa_threaded_mainloop* loop() const { return m_loop; }

    // A ready context, connected now when there is none or the last one was lost; nothing when no
    // sound server answers. Under the lock.
    pa_context* readyContext()
    {
        if (!m_loop)
            return nullptr;
        // A context still connecting or already lost is dropped and replaced, so each play after a
        // lost server tries again.
        if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
            return m_context;
        dropContext();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Quillvoice");
        if (!m_context)
            return nullptr;
        // The state callback only wakes the waiting thread; the loop below reads the new state
        // itself.
        pa_context_set_state_callback(
            m_context, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
            m_loop);
        // With PA_CONTEXT_NOAUTOSPAWN no server is started when none runs, so the play fails
        // instead.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            return nullptr;
        }
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                return m_context;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                qCWarning(lcPlatform) << "No sound server for the sounds:" << pa_strerror(pa_context_errno(m_context));
                dropContext();
                return nullptr;
            }
            // Waiting releases the lock, so the loop thread can run the state callback that
            // signals here.
            pa_threaded_mainloop_wait(m_loop);
        }
    }

private:
    void dropContext()
    {
        if (!m_context)
            return;
        // The callback is cleared first, so the disconnect does not signal for a context being
        // dropped.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }

    pa_threaded_mainloop* m_loop;
    pa_context* m_context = nullptr;
};

class Lock {
public:
    explicit Lock(Connection& connection)
        : m_loop(connection.loop())
    {
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
    }
    ~Lock()
    {
        if (m_loop)
            pa_threaded_mainloop_unlock(m_loop);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

} // namespace pulsesound

using pulsesound::Lock;

namespace pulsesound {

// The callbacks of a sound's stream, with the sound as their data; the callbacks of an ended
// stream find another (or no) current stream and do nothing.
struct StreamCallbacks {
    static void state(pa_stream* stream, void* effect);
    static void drained(pa_stream* stream, int success, void* effect);
};

} // namespace pulsesound

using pulsesound::StreamCallbacks;

PulseSoundEffect::PulseSoundEffect(std::shared_ptr<pulsesound::Connection> connection, std::vector<std::int16_t> samples,
                                   int sampleRate, int channels)
    : m_connection(std::move(connection))
    , m_samples(std::move(samples))
    , m_sampleRate(sampleRate)
    , m_channels(channels)
{
}

PulseSoundEffect::~PulseSoundEffect()
{
    const Lock lock(*m_connection);
    endStream();
}

bool PulseSoundEffect::play()
{
    // The counter rises before the lock, marking any queued end of an earlier play as stale.
    const quint64 play = ++m_play;
    const Lock lock(*m_connection);
    endStream();
    pa_context* context = m_connection->readyContext();
    if (!context)
        return false;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(m_sampleRate), uint8_t(m_channels)};
    m_stream = pa_stream_new(context, "Quillvoice sound", &spec, nullptr);
    if (!m_stream)
        return false;
    m_streamPlay = play;
    pa_stream_set_state_callback(m_stream, &StreamCallbacks::state, this);
    // No device: the server's default output, whichever it is now.
    if (pa_stream_connect_playback(m_stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
        endStream();
        return false;
    }
    m_playing = true;
    return true;
}

void PulseSoundEffect::stop()
{
    {
        const Lock lock(*m_connection);
        endStream();
    }
    // Raising the counter after the stream ends makes a streamEnded already queued for this play
    // find another number and do nothing.
    ++m_play;
    if (m_playing) {
        m_playing = false;
        // Emitted only when a play was in progress, so a second stop emits nothing.
        emit finishedPlaying();
    }
}

void PulseSoundEffect::setVolume(float volume)
{
    const Lock lock(*m_connection);
    // Set under the lock because writeAll reads it on the loop thread; it takes effect at the next
    // write, not on samples already written.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

void PulseSoundEffect::endStream()
{
    if (m_drain) {
        // A drain still running is cancelled, so its callback never fires for a stream about to be
        // freed.
        if (pa_operation_get_state(m_drain) == PA_OPERATION_RUNNING)
            pa_operation_cancel(m_drain);
        pa_operation_unref(m_drain);
        m_drain = nullptr;
    }
    if (!m_stream)
        return;
    // Clearing the callback before disconnecting keeps that state change from reaching
    // streamEnded.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    if (pa_stream_get_state(m_stream) != PA_STREAM_UNCONNECTED)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseSoundEffect::writeAll()
{
    // Each sample is scaled by the volume and rounded: at volume 0.5 a sample of 1001 becomes 501,
    // since 500.5 rounds away from zero.
    std::vector<std::int16_t> scaled(m_samples.size());
    std::transform(m_samples.begin(), m_samples.end(), scaled.begin(), [this](std::int16_t sample) {
        return std::int16_t(std::lround(std::clamp(float(sample) * m_volume, -32768.0f, 32767.0f)));
    });
    pa_stream_write(m_stream, scaled.data(), scaled.size() * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
    // All samples go in one write; the drain calls back once the server has played them.
    m_drain = pa_stream_drain(m_stream, &StreamCallbacks::drained, this);
}

void PulseSoundEffect::streamEnded(quint64 play)
{
    // Callbacks run on the loop thread; the queued call moves the ending to the effect's own
    // thread, and the QPointer drops it if the effect is gone.
    QPointer<PulseSoundEffect> self(this);
    QMetaObject::invokeMethod(this, [self, play] {
        // A stale play number, or an effect already stopped, ignores the event.
        if (!self || play != self->m_play || !self->m_playing)
            return;
        {
            const Lock lock(*self->m_connection);
            self->endStream();
        }
        self->m_playing = false;
        emit self->finishedPlaying();
    }, Qt::QueuedConnection);
}

void StreamCallbacks::state(pa_stream* stream, void* effect)
{
    auto* self = static_cast<PulseSoundEffect*>(effect);
    if (stream != self->m_stream)
        return;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // READY triggers the single write; any failed or terminated state counts as the end of the
    // play.
    if (state == PA_STREAM_READY)
        self->writeAll();
    else if (!PA_STREAM_IS_GOOD(state))
        self->streamEnded(self->m_streamPlay);
}

void StreamCallbacks::drained(pa_stream* stream, int, void* effect)
{
    auto* self = static_cast<PulseSoundEffect*>(effect);
    if (stream != self->m_stream)
        return;
    self->streamEnded(self->m_streamPlay);
}

PulseSoundEffectLibrary::PulseSoundEffectLibrary(QString systemSoundsFolder)
    : m_systemSoundsFolder(std::move(systemSoundsFolder))
    , m_connection(std::make_shared<pulsesound::Connection>())
{
}

PulseSoundEffectLibrary::~PulseSoundEffectLibrary() = default;

std::unique_ptr<SoundEffect> PulseSoundEffectLibrary::systemSound(const QString& name)
{
    // Names containing a slash are refused, so the file stays inside the sounds folder; ".wav" is
    // appended.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || m_systemSoundsFolder.isEmpty())
        return nullptr;
    return soundFromFile(QDir(m_systemSoundsFolder).filePath(name + QStringLiteral(".wav")));
}

std::unique_ptr<SoundEffect> PulseSoundEffectLibrary::soundFromFile(const QString& path)
{
    if (!isReadableWav(path))
        return nullptr;
    SF_INFO format{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &format);
    if (!file)
        return nullptr;
    // Only mono or stereo at a positive rate is accepted.
    if (format.channels < 1 || format.channels > 2 || format.samplerate <= 0) {
        sf_close(file);
        return nullptr;
    }
    // The buffer holds every frame's samples; fewer frames may be read, and the vector is then cut
    // to those.
    std::vector<std::int16_t> samples(std::size_t(format.frames) * std::size_t(format.channels));
    const sf_count_t read = sf_readf_short(file, samples.data(), format.frames);
    sf_close(file);
    if (read <= 0)
        return nullptr;
    samples.resize(std::size_t(read) * std::size_t(format.channels));
    return std::make_unique<PulseSoundEffect>(m_connection, std::move(samples), format.samplerate, format.channels);
}

void PulseSoundEffectLibrary::beep()
{
    // Without an X11 application, as under Wayland or without a GUI, beep does nothing.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return;
    // Percent 0 rings at the base volume; flushing sends the request at once rather than with a
    // later one.
    XBell(x11->display(), 0);
    XFlush(x11->display());
}

bool PulseSoundEffectLibrary::isReadableWav(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    SF_INFO format{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &format);
    if (!file)
        return false;
    sf_close(file);
    // Only WAV containers with at least one frame count; the file is opened here only to check its
    // header.
    return (format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && format.frames > 0;
}
