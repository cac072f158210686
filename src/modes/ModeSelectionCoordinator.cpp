/*
 * Chooses the mode a dictation uses and drives the mode menu. A user override, kept in the
 * transcription database, wins when its id is among the available modes; otherwise the app and
 * website from the context source are matched against that list. The list and the override are
 * guarded by a mutex, and the list is reloaded from the view model on each modesChanged. In the
 * menu, selected index 0 means no override, and 1 up to the count picks the modes in their order.
 */
#include "modes/ModeSelectionCoordinator.h"

#include "modes/ModesLog.h"
#include "modes/ModesViewModel.h"
#include "platform/NotificationCenter.h"
#include "names/NotificationNames.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QFuture>

ModeSelectionCoordinator::ModeSelectionCoordinator(LocalTranscriptionDatabase& database, ModesViewModel& modes,
                                                   NotificationCenter& notifications, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_modesViewModel(modes)
    , m_notifications(notifications)
{
    // The override is loaded before the list, and overrideMode can find it only once the list is
    // loaded as well.
    loadModeOverride();
    loadAvailableModes();
    connect(&m_modesViewModel, &ModesViewModel::modesChanged, this, &ModeSelectionCoordinator::loadAvailableModes);
}

std::optional<QUuid> ModeSelectionCoordinator::selectedModeOverride() const
{
    const std::lock_guard lock(m_mutex);
    return m_selectedModeOverride;
}

QList<Mode> ModeSelectionCoordinator::availableModes() const
{
    const std::lock_guard lock(m_mutex);
    return m_availableModes;
}

QFuture<std::optional<Mode>> ModeSelectionCoordinator::effectiveMode() const
{
    if (std::optional<Mode> forced = overrideMode())
        return QtFuture::makeReadyFuture(std::move(forced));
    const ModeContextSource& source = m_modesViewModel.contextSource();
    // Without a context source, an empty app and website are matched and the answer is ready at
    // once.
    if (!source)
        return QtFuture::makeReadyFuture(effectiveMode(ModeContext{}));
    // The list as it is now: the answer may come on another thread, after this object has gone.
    return source().then(QtFuture::Launch::Sync, [modes = availableModes()](const ModeContext& context) {
        return ModesViewModel::findMatchingMode(modes, context.app, context.website);
    });
}

std::optional<Mode> ModeSelectionCoordinator::effectiveMode(const ModeContext& context) const
{
    if (std::optional<Mode> forced = overrideMode())
        return forced;
    return ModesViewModel::findMatchingMode(availableModes(), context.app, context.website);
}

std::optional<Mode> ModeSelectionCoordinator::overrideMode() const
{
    const std::lock_guard lock(m_mutex);
    if (m_selectedModeOverride) {
        for (const Mode& mode : std::as_const(m_availableModes)) {
            // If the override's mode has been deleted, this yields nothing and matching by context
            // takes over.
            if (mode.id == *m_selectedModeOverride)
                return mode;
        }
    }
    return std::nullopt;
}

QString ModeSelectionCoordinator::effectiveModeName() const
{
    const std::optional<Mode> mode = effectiveMode(m_modesViewModel.currentContext());
    // "Mode OFF" is shown when there is neither an override nor a mode that matches the current
    // context.
    return mode ? mode->name : QStringLiteral("Mode OFF");
}

void ModeSelectionCoordinator::setModeOverride(const Mode& mode)
{
    // The override is stored first. When the database refuses it, memory, signals and
    // notifications all stay as they were.
    if (!m_database.saveSelectedModeOverride(mode.id)) {
        qCWarning(lcModes) << "The mode override could not be saved";
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_selectedModeOverride = mode.id;
    }
    emit selectedModeOverrideChanged();
    // Posted after the signal, so observers of this object and observers of the notification
    // center both learn of the change.
    m_notifications.post(QLatin1String(NotificationNames::modeOverrideDidChange));
}

void ModeSelectionCoordinator::clearModeOverride()
{
    if (!m_database.clearSelectedModeOverride()) {
        qCWarning(lcModes) << "The mode override could not be cleared";
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_selectedModeOverride.reset();
    }
    emit selectedModeOverrideChanged();
    m_notifications.post(QLatin1String(NotificationNames::modeOverrideDidChange));
}

void ModeSelectionCoordinator::hideModeMenu()
{
    if (m_isShowingModeMenu) {
        m_isShowingModeMenu = false;
        emit isShowingModeMenuChanged();
    }
    // Posted even when the menu was already hidden.
    m_notifications.post(QLatin1String(NotificationNames::modeMenuVisibilityChanged));
}

void ModeSelectionCoordinator::confirmSelection()
{
    const QList<Mode> modes = availableModes();
    // Index 0 is the no-override row, and index i picks mode i - 1. An index beyond a list that
    // has since shrunk changes nothing but still hides the menu.
    if (m_selectedIndex == 0)
        clearModeOverride();
    else if (m_selectedIndex <= modes.size())
        setModeOverride(modes.at(m_selectedIndex - 1));
    hideModeMenu();
}

void ModeSelectionCoordinator::moveSelectionUp()
{
    const int count = static_cast<int>(availableModes().size());
    // The selection wraps around: with three modes, moving up from 0 goes to 3, and moving down
    // from 3 goes back to 0.
    setSelectedIndex(m_selectedIndex == 0 ? count : m_selectedIndex - 1);
}

void ModeSelectionCoordinator::moveSelectionDown()
{
    const int count = static_cast<int>(availableModes().size());
    setSelectedIndex(m_selectedIndex >= count ? 0 : m_selectedIndex + 1);
}

void ModeSelectionCoordinator::selectIndex(int index)
{
    // Accepts 0 up to the count of modes and ignores anything else.
    if (index >= 0 && index <= availableModes().size())
        setSelectedIndex(index);
}

void ModeSelectionCoordinator::loadAvailableModes()
{
    {
        const std::lock_guard lock(m_mutex);
        m_availableModes = m_modesViewModel.modes();
    }
    emit availableModesChanged();
}

void ModeSelectionCoordinator::loadModeOverride()
{
    const std::optional<QUuid> stored = m_database.getSelectedModeOverride();
    {
        const std::lock_guard lock(m_mutex);
        m_selectedModeOverride = stored;
    }
    emit selectedModeOverrideChanged();
}

void ModeSelectionCoordinator::setSelectedIndex(int index)
{
    // No signal is sent when the index is unchanged.
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    emit selectedIndexChanged();
}

#include "moc_ModeSelectionCoordinator.cpp"
