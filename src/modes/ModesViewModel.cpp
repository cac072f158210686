/*
 * Keeps the modes list in step with the store. Each change is written to the database first, and
 * only on success does it replace m_modes through setModes, which emits modesChanged. The context
 * is read through the ModeContextSource future. Reads that overlap are merged, so at most one runs
 * at a time. applyContext matches the result against the list as it stands. The scheduler both
 * re-arms the context poll and ends the error toast.
 */
#include "modes/ModesViewModel.h"

#include "modes/ModeDatabase.h"
#include "platform/Scheduler.h"
#include "platform/UuidText.h"

#include <QSet>

namespace {

// The test is substring containment in either direction. Subject "code" matches entry "Visual
// Studio Code", and subject "visual studio code" matches entry "Code". Only the entry is lowered
// here, so callers pass the subject already lower-cased.
bool entryMatches(const QStringList& entries, const QString& lowerSubject)
{
    for (const QString& entry : entries) {
        const QString lowerEntry = entry.toLower();
        // An empty entry would be contained in every subject, so it is skipped rather than
        // matching everything.
        if (lowerEntry.isEmpty())
            continue;
        if (lowerSubject.contains(lowerEntry) || lowerEntry.contains(lowerSubject))
            return true;
    }
    return false;
}

// Used both to name new modes and to find taken numbers. The trailing space is part of the prefix,
// so "Mode3" is not counted.
const QString modeNamePrefix = QStringLiteral("Mode ");

} // namespace

ModesViewModel::ModesViewModel(ModeDatabase& database, ModeContextSource context, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_context(std::move(context))
    , m_scheduler(scheduler)
{
    // The order matters. removeModesNamedDefault walks the loaded m_modes, and the first context
    // match should already see the cleaned list.
    loadModes();
    removeModesNamedDefault();
    refreshCurrentContext();
    // Only this first poll is scheduled here; each pollContext run schedules the next, so one
    // chain of polls runs.
    m_scheduler.callAfter(contextPollIntervalMs, this, [this] { pollContext(); });
}

void ModesViewModel::pollContext()
{
    refreshCurrentContext();
    m_scheduler.callAfter(contextPollIntervalMs, this, [this] { pollContext(); });
}

void ModesViewModel::setSelectedModeID(std::optional<QUuid> id)
{
    // The optionals are compared whole, so going from a mode to none (or back) counts as a change,
    // but setting the same id again emits nothing.
    if (m_selectedModeID == id)
        return;
    m_selectedModeID = id;
    emit selectedModeIDChanged();
}

void ModesViewModel::setShowDeleteAlert(bool show)
{
    if (m_showDeleteAlert == show)
        return;
    m_showDeleteAlert = show;
    emit showDeleteAlertChanged();
}

void ModesViewModel::loadModes()
{
    setModes(m_database.getAllModes());
    // A first mode is chosen only when nothing is selected; an existing selection is left as it
    // is.
    if (!m_selectedModeID && !m_modes.isEmpty())
        setSelectedModeID(m_modes.first().id);
}

void ModesViewModel::removeModesNamedDefault()
{
    // The loop reads m_modes while deleting in the database. m_modes itself does not change until
    // the reload after the loop, and the reload shows whatever the store still holds.
    for (const Mode& mode : std::as_const(m_modes)) {
        if (mode.name == QLatin1String("Default"))
            m_database.deleteMode(mode.id);
    }
    setModes(m_database.getAllModes());
    // A selection of a removed mode falls to the first one left, so the editor never shows the
    // empty state beside a list of modes.
    const bool listed = m_selectedModeID
        && std::any_of(m_modes.cbegin(), m_modes.cend(), [this](const Mode& mode) { return mode.id == *m_selectedModeID; });
    // This is also false when nothing was selected, so an empty selection is filled with the first
    // mode whenever one exists.
    if (!listed)
        setSelectedModeID(m_modes.isEmpty() ? std::nullopt : std::optional<QUuid>(m_modes.first().id));
}

void ModesViewModel::refreshCurrentContext()
{
    // Without a context source, nothing is read and currentContext() keeps its default.
    if (!m_context)
        return;
    // While a read is in flight, further requests only set one flag. Three calls during one read
    // produce exactly one follow-up read once it finishes.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    // The continuation runs in this object's thread, so m_modes and the flags are touched only on
    // the main thread.
    m_context().then(this, [this](const ModeContext& context) {
        // The flag is cleared before the follow-up call below, which would otherwise be taken as a
        // nested request and only set m_refreshAgain again.
        m_refreshing = false;
        applyContext(context.app, context.website);
        if (m_refreshAgain) {
            m_refreshAgain = false;
            refreshCurrentContext();
        }
    });
}

void ModesViewModel::applyContext(const QString& app, const QString& website)
{
    // The match uses m_modes as it is at this moment, so a list change takes effect here only on
    // the next refresh or poll.
    m_currentContext = ModeContext{app, website};
    m_matchedMode = findMatchingMode(app, website);
    emit contextChanged();
}

std::optional<Mode> ModesViewModel::findMatchingMode(const QString& app, const QString& website) const
{
    return findMatchingMode(m_modes, app, website);
}

std::optional<Mode> ModesViewModel::findMatchingMode(const QList<Mode>& modes, const QString& app, const QString& website)
{
    // Every mode is tried on the application before any is tried on the website. With mode A
    // listing website "github.com" and mode B listing app "firefox", the context Firefox on
    // github.com gives B. Within each rule, the first mode in list order wins.
    if (!app.isEmpty()) {
        const QString lowerApp = app.toLower();
        for (const Mode& mode : modes) {
            if (entryMatches(mode.apps, lowerApp))
                return mode;
        }
    }
    if (!website.isEmpty()) {
        const QString lowerWebsite = website.toLower();
        for (const Mode& mode : modes) {
            if (entryMatches(mode.websites, lowerWebsite))
                return mode;
        }
    }
    return std::nullopt;
}

void ModesViewModel::createMode()
{
    // The new mode has an empty text and empty lists, and its optional field is unset. Its store
    // position is the current count, which puts it at the end.
    const Mode mode{UuidText::make(), modeNamePrefix + QString::number(nextModeNumber()), QString(), {}, {}, std::nullopt};
    // m_modes is changed only after the store accepts the mode, so a failed save leaves the list
    // as it was and shows the toast.
    if (!m_database.saveMode(mode, static_cast<int>(m_modes.size()))) {
        showError(QStringLiteral("Failed to create mode"));
        return;
    }
    QList<Mode> modes = m_modes;
    modes.append(mode);
    setModes(std::move(modes));
    setSelectedModeID(mode.id);
    // The matched mode is recomputed against the longer list.
    refreshCurrentContext();
}

int ModesViewModel::nextModeNumber() const
{
    QSet<qint64> taken;
    for (const Mode& mode : m_modes) {
        if (!mode.name.startsWith(modeNamePrefix))
            continue;
        const QString rest = mode.name.mid(modeNamePrefix.size());
        // The rest must be all digits, with an optional leading sign only when digits follow.
        // "Mode 3" takes 3, "Mode +3" also takes 3, and "Mode 3a" and "Mode " are skipped. "Mode
        // -2" records -2, which never blocks the search because it starts at 1.
        bool digitsOnly = !rest.isEmpty();
        for (qsizetype i = 0; i < rest.size() && digitsOnly; ++i) {
            const QChar c = rest.at(i);
            digitsOnly = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || (i == 0 && rest.size() > 1 && (c == QLatin1Char('+') || c == QLatin1Char('-')));
        }
        bool ok = false;
        // toLongLong fails on a number that does not fit, so a name with an overlong digit run is
        // skipped instead of recording a wrapped value.
        const qint64 number = rest.toLongLong(&ok);
        if (digitsOnly && ok)
            taken.insert(number);
    }
    // This finds the smallest free number. With taken {1, 2, 4} the result is 3; with no such
    // names it is 1.
    int number = 1;
    while (taken.contains(number))
        ++number;
    return number;
}

void ModesViewModel::deleteMode()
{
    if (!m_selectedModeID)
        return;
    const QUuid id = *m_selectedModeID;
    // The selected id must still be in the list; if it is not, nothing is deleted and no error is
    // shown.
    const auto position = std::find_if(m_modes.cbegin(), m_modes.cend(), [&id](const Mode& mode) { return mode.id == id; });
    if (position == m_modes.cend())
        return;
    // The store is asked first. On failure the list and the selection stay unchanged and only the
    // toast appears.
    if (!m_database.deleteMode(id)) {
        showError(QStringLiteral("Failed to delete mode"));
        return;
    }
    QList<Mode> modes = m_modes;
    // The index is taken from an iterator into m_modes and applied to its copy. The copy has the
    // same order, so the same entry is removed.
    modes.removeAt(position - m_modes.cbegin());
    setModes(std::move(modes));
    // The selection moves to the first remaining mode, or to none when the list is now empty.
    setSelectedModeID(m_modes.isEmpty() ? std::nullopt : std::optional<QUuid>(m_modes.first().id));
}

// editMode changes only the in-memory list and emits modesChanged. An id that is not listed is
// ignored with no signal. saveMode is what stores the mode.
void ModesViewModel::editMode(const Mode& mode)
{
    QList<Mode> modes = m_modes;
    for (Mode& listed : modes) {
        if (listed.id == mode.id) {
            listed = mode;
            setModes(std::move(modes));
            return;
        }
    }
}

void ModesViewModel::saveMode(const Mode& mode)
{
    // The store position is the mode's index in m_modes. A mode not in the list is neither stored
    // nor reported. The list entry itself is not updated here: ModeDetailView::write calls
    // editMode just before.
    const auto position = std::find_if(m_modes.cbegin(), m_modes.cend(), [&mode](const Mode& listed) { return listed.id == mode.id; });
    if (position == m_modes.cend())
        return;
    if (!m_database.saveMode(mode, static_cast<int>(position - m_modes.cbegin()))) {
        showError(QStringLiteral("Failed to save mode"));
        return;
    }
    // A saved change to a mode's apps or websites can change which mode matches, so the context is
    // matched again.
    refreshCurrentContext();
}

void ModesViewModel::showError(const QString& message)
{
    m_toastMessage = message;
    m_showToast = true;
    emit toastChanged();
    // A second error within the time replaces the text; the first hide still ends the toast.
    m_scheduler.callAfter(toastDurationMs, this, [this] { hideToast(); });
}

void ModesViewModel::hideToast()
{
    // Hiding a toast that is already hidden emits nothing, so the timer of an earlier error ends
    // quietly.
    if (!m_showToast)
        return;
    m_showToast = false;
    emit toastChanged();
}

void ModesViewModel::setModes(QList<Mode> modes)
{
    // Every change of the list goes through here, so modesChanged is the one signal views need to
    // follow.
    m_modes = std::move(modes);
    emit modesChanged();
}

#include "moc_ModesViewModel.cpp"
