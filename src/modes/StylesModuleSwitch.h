#pragma once

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <functional>

class UserDefaults;

// The switch that turns the AI styles of dictation on and off (stylesModuleEnabled). It shows on
// only while the stored value is on and some AI provider is verified: its verified flag is set and
// the key-ring holds a key for it (any key, even an empty one). Switching on without such a
// provider stores nothing and asks for a key instead (apiKeyRequired()). Main thread only.
class StylesModuleSwitch : public QObject {
    Q_OBJECT
public:
    // Answers, off the main thread, which of the given providers have a key in the key-ring.
    using KeyLookup = std::function<QFuture<QStringList>(const QStringList& providerIds)>;

    // The providers that count, in the order they are tried.
    static const QStringList& providerIds();

    StylesModuleSwitch(UserDefaults& defaults, KeyLookup keys, QObject* parent = nullptr);

    // What the switch shows: the stored value and a verified provider, as last checked.
    bool isOn() const;
    bool hasVerifiedProvider() const { return m_verified; }
    bool storedValue() const;

    // Checks the providers again (the flags at once, the keys off the main thread).
    void refresh();
    // The user flipped the switch to `on`.
    void setOn(bool on);

signals:
    // isOn() may have changed.
    void changed();
    // Switching on was refused: no provider is verified.
    void apiKeyRequired();

private:
    QStringList flaggedProviders() const;
    // Runs `then` with the outcome once the keys are known; a newer check supersedes it.
    void check(std::function<void(bool)> then);

    UserDefaults& m_defaults;
    KeyLookup m_keys;
    bool m_verified = false;
    quint64 m_checks = 0;
};
