#pragma once

#include "platform/AudioInputDevices.h"

// The device list of Qt Multimedia (the sound server's sources; monitors are not listed).
class QtAudioInputDevices final : public AudioInputDevices {
    Q_OBJECT

public:
    explicit QtAudioInputDevices(QObject* parent = nullptr);
    QStringList inputNames() const override;
};
