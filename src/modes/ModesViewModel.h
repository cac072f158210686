#pragma once

#include "modes/Mode.h"
#include "modes/ModeContext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class ModeDatabase;
class Scheduler;

// The one in-memory list of AI modes of the running application, in store order, with the rule
// that matches a mode to the application in front and the browser address, and the state the
// modes editor shows: the selected mode, the delete confirmation, the error toast and the live
// context with the mode it selects, read again every two seconds. Main thread only; modesChanged()
// announces every change of the list.
class ModesViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 contextPollIntervalMs = 2000;
    static constexpr qint64 toastDurationMs = 1500;

    // Loads the list, removes modes named "Default", reads the context and starts its polling.
    ModesViewModel(ModeDatabase& database, ModeContextSource context, Scheduler& scheduler, QObject* parent = nullptr);

    static ModesViewModel& shared();

    const QList<Mode>& modes() const { return m_modes; }
    std::optional<QUuid> selectedModeID() const { return m_selectedModeID; }
    void setSelectedModeID(std::optional<QUuid> id);
    bool showDeleteAlert() const { return m_showDeleteAlert; }
    void setShowDeleteAlert(bool show);
    bool showToast() const { return m_showToast; }
    QString toastMessage() const { return m_toastMessage; }
    // Kept for the editor's prompt tester; no operation here sets them.
    bool showSampleResult() const { return m_showSampleResult; }
    QString sampleResult() const { return m_sampleResult; }
    ModeContext currentContext() const { return m_currentContext; }
    std::optional<Mode> matchedMode() const { return m_matchedMode; }
    const ModeContextSource& contextSource() const { return m_context; }

    void loadModes();
    // Deletes every mode named exactly "Default" (as earlier versions kept it) and reloads.
    void removeModesNamedDefault();
    // Reads the context (off the main thread where it waits for other programs) and applies it
    // here. A refresh asked for while one runs follows it.
    void refreshCurrentContext();
    void applyContext(const QString& app, const QString& website);

    // The application rule over every mode first, then the website rule: containment either way
    // after lower-casing; an empty entry never matches.
    std::optional<Mode> findMatchingMode(const QString& app, const QString& website) const;
    static std::optional<Mode> findMatchingMode(const QList<Mode>& modes, const QString& app, const QString& website);

    // A new empty mode named "Mode <n>", stored at the end of the list and selected.
    void createMode();
    // The smallest number from 1 up that no mode named "Mode <number>" has.
    int nextModeNumber() const;
    // Deletes the selected mode; the first remaining one becomes selected.
    void deleteMode();
    // The editor's change of a mode in the list, before it saves it.
    void editMode(const Mode& mode);
    // Stores the mode at its position in the list.
    void saveMode(const Mode& mode);
    // Shows `message` as the toast for 1.5 seconds.
    void showError(const QString& message);
    void hideToast();

signals:
    void modesChanged();
    void selectedModeIDChanged();
    void showDeleteAlertChanged();
    void toastChanged();
    void contextChanged();

private:
    void setModes(QList<Mode> modes);
    void pollContext();

    ModeDatabase& m_database;
    ModeContextSource m_context;
    Scheduler& m_scheduler;
    QList<Mode> m_modes;
    std::optional<QUuid> m_selectedModeID;
    bool m_showDeleteAlert = false;
    bool m_showToast = false;
    QString m_toastMessage;
    bool m_showSampleResult = false;
    QString m_sampleResult;
    ModeContext m_currentContext;
    std::optional<Mode> m_matchedMode;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};
