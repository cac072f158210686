#include "platform/linux/QtSoundEffectLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSoundEffect>
#include <QUrl>

#include <sndfile.h>

#include <X11/Xlib.h>

QtSoundEffect::QtSoundEffect(const QString& path)
    : m_effect(new QSoundEffect(this))
{
    m_effect->setSource(QUrl::fromLocalFile(path));
    connect(m_effect, &QSoundEffect::playingChanged, this, [this] {
        if (!m_effect->isPlaying())
            emit finishedPlaying();
    });
}

QtSoundEffect::~QtSoundEffect() = default;

bool QtSoundEffect::play()
{
    if (m_effect->status() == QSoundEffect::Error || m_effect->status() == QSoundEffect::Null)
        return false;
    m_effect->play();
    return m_effect->status() != QSoundEffect::Error;
}

void QtSoundEffect::stop()
{
    m_effect->stop();
}

void QtSoundEffect::setVolume(float volume)
{
    m_effect->setVolume(volume);
}

QtSoundEffectLibrary::QtSoundEffectLibrary(QString systemSoundsFolder)
    : m_systemSoundsFolder(std::move(systemSoundsFolder))
{
}

std::unique_ptr<SoundEffect> QtSoundEffectLibrary::systemSound(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || m_systemSoundsFolder.isEmpty())
        return nullptr;
    return soundFromFile(QDir(m_systemSoundsFolder).filePath(name + QStringLiteral(".wav")));
}

std::unique_ptr<SoundEffect> QtSoundEffectLibrary::soundFromFile(const QString& path)
{
    if (!isReadableWav(path))
        return nullptr;
    return std::make_unique<QtSoundEffect>(path);
}

void QtSoundEffectLibrary::beep()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return;
    XBell(x11->display(), 0);
    XFlush(x11->display());
}

bool QtSoundEffectLibrary::isReadableWav(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    SF_INFO format{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &format);
    if (!file)
        return false;
    sf_close(file);
    return (format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && format.frames > 0;
}
