#pragma once

#include <QObject>

// Tells when the computer has woken from sleep.
class SystemWakeNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~SystemWakeNotifier() override = default;

signals:
    void didWake();
};

// Test double: the test says when the computer wakes.
class ManualWakeNotifier final : public SystemWakeNotifier {
    Q_OBJECT

public:
    using SystemWakeNotifier::SystemWakeNotifier;
    void wake() { emit didWake(); }
};
