/*
 * Decides what the styles switch shows by combining the stored setting with a verification that
 * finishes asynchronously. check numbers each run, and only the latest run updates m_verified,
 * emits changed when isOn() flips, and calls its callback. Switching off writes the setting at
 * once. Switching on writes it only after a check finds a flagged provider that has a key.
 */
#include "modes/StylesModuleSwitch.h"

#include "names/UserDefaultsKeys.h"
#include "platform/UserDefaults.h"

const QStringList& StylesModuleSwitch::providerIds()
{
    static const QStringList ids{QStringLiteral("openai"), QStringLiteral("groq"), QStringLiteral("perplexity"), QStringLiteral("anthropic")};
    return ids;
}

StylesModuleSwitch::StylesModuleSwitch(UserDefaults& defaults, KeyLookup keys, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_keys(std::move(keys))
{
}

bool StylesModuleSwitch::storedValue() const
{
    return m_defaults.boolValue(QLatin1String(UserDefaultsKeys::stylesModuleEnabled));
}

bool StylesModuleSwitch::isOn() const
{
    return m_verified && storedValue();
}

QStringList StylesModuleSwitch::flaggedProviders() const
{
    QStringList flagged;
    for (const QString& id : providerIds()) {
        // Each provider's flag is stored under the prefix key followed by its id, for example the
        // prefix plus "groq".
        if (m_defaults.boolValue(QLatin1String(UserDefaultsKeys::providerVerifiedPrefix) + id))
            flagged.append(id);
    }
    return flagged;
}

void StylesModuleSwitch::check(std::function<void(bool)> then)
{
    // Checks are numbered to order their answers. If check 1 is still waiting when check 2 starts,
    // check 1's answer arrives with number 1 ≠ 2 and is dropped, callback included. A superseded
    // setOn(true) therefore stores nothing.
    const quint64 number = ++m_checks;
    const QStringList flagged = flaggedProviders();
    auto finish = [this, number, then = std::move(then)](bool verified) {
        if (number != m_checks)
            return;
        // isOn() is compared before and after, so changed is emitted only when what the switch
        // shows actually flips.
        const bool wasOn = isOn();
        m_verified = verified;
        if (isOn() != wasOn)
            emit changed();
        then(verified);
    };
    // With no flagged provider, or no lookup function, the check finishes synchronously, before
    // check() returns.
    if (flagged.isEmpty() || !m_keys) {
        finish(false);
        return;
    }
    m_keys(flagged).then(this, [finish, flagged](const QStringList& withKey) {
        bool verified = false;
        // A single flagged provider with a key is enough; names in the answer that were not asked
        // for are ignored.
        for (const QString& id : flagged)
            verified = verified || withKey.contains(id);
        finish(verified);
    });
}

void StylesModuleSwitch::refresh()
{
    check([](bool) {});
}

void StylesModuleSwitch::setOn(bool on)
{
    // Switching off needs no check: the setting is written immediately.
    if (!on) {
        const bool wasOn = isOn();
        m_defaults.setBool(QLatin1String(UserDefaultsKeys::stylesModuleEnabled), false);
        if (wasOn)
            emit changed();
        return;
    }
    check([this](bool verified) {
        if (!verified) {
            // The switch goes back to what it shows.
            emit changed();
            emit apiKeyRequired();
            return;
        }
        const bool wasOn = isOn();
        // The setting is written only after verification. m_verified is already true here, so
        // isOn() becomes true with this write.
        m_defaults.setBool(QLatin1String(UserDefaultsKeys::stylesModuleEnabled), true);
        if (!wasOn)
            emit changed();
    });
}

#include "moc_StylesModuleSwitch.cpp"
