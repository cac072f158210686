/*
 * Lists the descriptions of Qt Multimedia's audio inputs with the default input first, and passes
 * Qt's change notice on as inputsChanged.
 */
#include "platform/linux/QtAudioInputDevices.h"

#include <QAudioDevice>
#include <QMediaDevices>

QtAudioInputDevices::QtAudioInputDevices(QObject* parent)
    : AudioInputDevices(parent)
{
    auto* devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::audioInputsChanged, this, &AudioInputDevices::inputsChanged);
}

QStringList QtAudioInputDevices::inputNames() const
{
    const QAudioDevice defaultInput = QMediaDevices::defaultAudioInput();
    QStringList names;
    // Without a default the list holds only the other inputs; the device with the default's id is
    // skipped below so it is not listed twice.
    if (!defaultInput.isNull())
        names.append(defaultInput.description());
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.id() != defaultInput.id())
            names.append(device.description());
    }
    return names;
}

#include "moc_QtAudioInputDevices.cpp"
