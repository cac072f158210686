/*
 * Keeps the AI Edit switch in step with its user-defaults key.
 */
#include "settings/ToolSettingsStore.h"

#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

namespace {

QString aiEditKey()
{
    return QString::fromLatin1(UserDefaultsKeys::toolAiEditEnabled);
}

} // namespace

ToolSettingsStore::ToolSettingsStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Registering first means a key never written reads as false.
    m_defaults.registerDefaults({{aiEditKey(), false}});
    m_aiEditEnabled = m_defaults.boolValue(aiEditKey());
}

void ToolSettingsStore::setAiEditEnabled(bool enabled)
{
    // Compared before the assignment; the write below happens either way, the signal only on a
    // change.
    const bool changed = enabled != m_aiEditEnabled;
    m_aiEditEnabled = enabled;
    m_defaults.setBool(aiEditKey(), enabled);
    if (changed)
        emit aiEditEnabledChanged(enabled);
}

#include "moc_ToolSettingsStore.cpp"
