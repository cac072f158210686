#pragma once

#include <QObject>
#include <QStringList>

// The audio input devices of the computer and their changes.
class AudioInputDevices : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~AudioInputDevices() override = default;

    // Descriptions of the inputs, the default one first.
    virtual QStringList inputNames() const = 0;
    bool hasInput() const { return !inputNames().isEmpty(); }

signals:
    // An input appeared or went away, or the default input changed.
    void inputsChanged();
};

// Test double: the list a test sets.
class FixedAudioInputDevices final : public AudioInputDevices {
    Q_OBJECT

public:
    explicit FixedAudioInputDevices(QStringList names = {QStringLiteral("Test microphone")}, QObject* parent = nullptr)
        : AudioInputDevices(parent)
        , m_names(std::move(names))
    {
    }
    QStringList inputNames() const override { return m_names; }
    void setInputNames(const QStringList& names)
    {
        m_names = names;
        emit inputsChanged();
    }
private:
    QStringList m_names;
};
