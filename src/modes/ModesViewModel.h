#pragma once

#include "modes/Mode.h"
#include "modes/ModeContext.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

class ModeDatabase;

// The one in-memory list of AI modes of the running application, in store order, with the rule
// that matches a mode to the application in front and the browser address. The list changes on
// the main thread only; modesChanged() announces every change.
class ModesViewModel : public QObject {
    Q_OBJECT
public:
    ModesViewModel(ModeDatabase& database, ModeContextSource context, QObject* parent = nullptr);

    static ModesViewModel& shared();

    const QList<Mode>& modes() const { return m_modes; }
    std::optional<QUuid> selectedModeID() const { return m_selectedModeID; }
    ModeContext currentContext() const { return m_currentContext; }
    std::optional<Mode> matchedMode() const { return m_matchedMode; }
    const ModeContextSource& contextSource() const { return m_context; }
    // Set once at start, before any dictation, by the composition root.
    void setContextSource(ModeContextSource context) { m_context = std::move(context); }

    void loadModes();
    // Deletes every mode named exactly "Default" (as earlier versions kept it) and reloads.
    void removeModesNamedDefault();
    void applyContext(const QString& app, const QString& website);

    // The application rule over every mode first, then the website rule: containment either way
    // after lower-casing; an empty entry never matches.
    std::optional<Mode> findMatchingMode(const QString& app, const QString& website) const;
    static std::optional<Mode> findMatchingMode(const QList<Mode>& modes, const QString& app, const QString& website);

signals:
    void modesChanged();
    void contextChanged();

private:
    void setModes(QList<Mode> modes);

    ModeDatabase& m_database;
    ModeContextSource m_context;
    QList<Mode> m_modes;
    std::optional<QUuid> m_selectedModeID;
    ModeContext m_currentContext;
    std::optional<Mode> m_matchedMode;
};
