/*
 * Keeps named global shortcuts. Each name's combination lives in the user defaults as JSON;
 * enable() reads it, asks the grabber to take it, and records the combination actually grabbed in
 * m_enabled. Presses and releases from the grabber go to the key-down or key-up handlers of every
 * enabled name whose recorded combination equals the reported one. Several names may share a
 * combination, so disable() gives back the grab only when no other enabled name still uses it.
 */
#include "platform/HotKeyCenter.h"

#include "platform/HotKeyGrabber.h"
#include "platform/UserDefaults.h"

#include "platform/PlatformLog.h"

namespace {
QString storageKey(const QString& name)
{
    return QLatin1String(HotKeyCenter::storageKeyPrefix) + name;
}
} // namespace

HotKeyCenter::HotKeyCenter(UserDefaults& defaults, HotKeyGrabber& grabber, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_grabber(grabber)
{
    connect(&m_grabber, &HotKeyGrabber::pressed, this,
            [this](const GlobalShortcut& shortcut) { handle(shortcut, m_keyDown); });
    connect(&m_grabber, &HotKeyGrabber::released, this,
            [this](const GlobalShortcut& shortcut) { handle(shortcut, m_keyUp); });
}

QString HotKeyCenter::unavailableReason() const
{
    return m_grabber.unavailableReason();
}

std::optional<GlobalShortcut> HotKeyCenter::shortcut(const QString& name) const
{
    const std::optional<QString> text = m_defaults.stringValue(storageKey(name));
    if (!text)
        return std::nullopt;
    return GlobalShortcut::fromJson(*text);
}

void HotKeyCenter::setShortcut(const QString& name, const std::optional<GlobalShortcut>& shortcut)
{
    if (shortcut)
        m_defaults.setString(storageKey(name), shortcut->toJson());
    else
        m_defaults.setBool(storageKey(name), false);
    // Disabling and enabling again moves an enabled name to the new combination; if shortcut()
    // then yields nothing, the name stays disabled because enable() skips it.
    if (m_enabled.contains(name)) {
        disable({name});
        enable({name});
    }
}

void HotKeyCenter::enable(const QStringList& names)
{
    for (const QString& name : names) {
        // Already enabled names are skipped, so a changed stored shortcut takes effect only
        // through disable then enable, as setShortcut does.
        if (m_enabled.contains(name))
            continue;
        const std::optional<GlobalShortcut> stored = shortcut(name);
        if (!stored)
            continue;
        const auto modifiers = m_anyModifiers.contains(name) ? HotKeyGrabber::Modifiers::any : HotKeyGrabber::Modifiers::exact;
        // A refused grab is logged and the name stays disabled; the rest of the list is still
        // tried.
        if (!m_grabber.grab(*stored, modifiers)) {
            const QString reason = m_grabber.unavailableReason();
            qCWarning(lcPlatform).noquote()
                << "The shortcut" << name << "could not be taken:"
                << (reason.isEmpty() ? QStringLiteral("another program holds this key combination.") : reason);
            continue;
        }
        // The grabbed copy is kept, so later changes in the defaults do not alter which presses
        // reach this name or which grab disable() gives back.
        m_enabled.insert(name, *stored);
    }
}

void HotKeyCenter::setMatchesAnyModifiers(const QString& name, bool any)
{
    // Removing first keeps the list free of duplicates however often the same name is set.
    m_anyModifiers.removeAll(name);
    if (any)
        m_anyModifiers.append(name);
}

void HotKeyCenter::disable(const QStringList& names)
{
    for (const QString& name : names) {
        const auto found = m_enabled.constFind(name);
        if (found == m_enabled.constEnd())
            continue;
        const GlobalShortcut shortcut = *found;
        // Erased before the check, so isUsedByAnotherName sees only other names. With names a and
        // b on one combination, disabling a keeps the grab, and disabling b then releases it.
        m_enabled.erase(found);
        if (!isUsedByAnotherName(name, shortcut))
            m_grabber.ungrab(shortcut);
    }
}

void HotKeyCenter::addKeyDownHandler(const QString& name, Handler handler)
{
    m_keyDown[name].append(std::move(handler));
}

void HotKeyCenter::addKeyUpHandler(const QString& name, Handler handler)
{
    m_keyUp[name].append(std::move(handler));
}

void HotKeyCenter::removeAllHandlers(const QString& name)
{
    m_keyDown.remove(name);
    m_keyUp.remove(name);
}

void HotKeyCenter::handle(const GlobalShortcut& shortcut, const QHash<QString, QList<Handler>>& handlers)
{
    QList<Handler> toCall;
    for (auto it = m_enabled.constBegin(); it != m_enabled.constEnd(); ++it) {
        // Names are visited in the hash's order, so handlers of different names sharing a
        // combination run in no fixed order; within one name they run in the order added.
        if (it.value() == shortcut)
            toCall += handlers.value(it.key());
    }
    // A copy: a handler may add or remove handlers while they run.
    for (const Handler& handler : toCall)
        handler();
}

bool HotKeyCenter::isUsedByAnotherName(const QString& name, const GlobalShortcut& shortcut) const
{
    for (auto it = m_enabled.constBegin(); it != m_enabled.constEnd(); ++it) {
        if (it.key() != name && it.value() == shortcut)
            return true;
    }
    return false;
}

#include "moc_HotKeyCenter.cpp"
