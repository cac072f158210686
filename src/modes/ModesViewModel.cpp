#include "modes/ModesViewModel.h"

#include "modes/ModeDatabase.h"

namespace {

bool entryMatches(const QStringList& entries, const QString& lowerSubject)
{
    for (const QString& entry : entries) {
        const QString lowerEntry = entry.toLower();
        if (lowerEntry.isEmpty())
            continue;
        if (lowerSubject.contains(lowerEntry) || lowerEntry.contains(lowerSubject))
            return true;
    }
    return false;
}

} // namespace

ModesViewModel::ModesViewModel(ModeDatabase& database, ModeContextSource context, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_context(std::move(context))
{
    loadModes();
    removeModesNamedDefault();
}

void ModesViewModel::loadModes()
{
    setModes(m_database.getAllModes());
    if (!m_selectedModeID && !m_modes.isEmpty())
        m_selectedModeID = m_modes.first().id;
}

void ModesViewModel::removeModesNamedDefault()
{
    for (const Mode& mode : std::as_const(m_modes)) {
        if (mode.name == QLatin1String("Default"))
            m_database.deleteMode(mode.id);
    }
    setModes(m_database.getAllModes());
}

void ModesViewModel::applyContext(const QString& app, const QString& website)
{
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

void ModesViewModel::setModes(QList<Mode> modes)
{
    m_modes = std::move(modes);
    emit modesChanged();
}
