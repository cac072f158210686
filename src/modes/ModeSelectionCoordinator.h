#pragma once

#include "modes/Mode.h"
#include "modes/ModeContext.h"

#include <QFuture>

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <mutex>
#include <optional>

class LocalTranscriptionDatabase;
class ModesViewModel;
class NotificationCenter;

// The manual mode override: one mode forced for every dictation whatever application is in front.
// Kept in the database (it survives a restart) and answers which mode applies now. Also holds the
// state of the keyboard-driven mode menu beside the recording indicator: entry 0 is "no
// override", entry n the mode at position n - 1.
//
// The override and the copy of the modes list change on the main thread; effectiveMode() is also
// called from the dictation's task, so both are read and written under a lock.
class ModeSelectionCoordinator : public QObject {
    Q_OBJECT
public:
    ModeSelectionCoordinator(LocalTranscriptionDatabase& database, ModesViewModel& modes, NotificationCenter& notifications,
                             QObject* parent = nullptr);

    static ModeSelectionCoordinator& shared();

    bool isShowingModeMenu() const { return m_isShowingModeMenu; }
    std::optional<QUuid> selectedModeOverride() const;
    QList<Mode> availableModes() const;
    int selectedIndex() const { return m_selectedIndex; }

    // The override when its mode is listed, else the first mode matching the context of this
    // moment (application rule, then website rule), else none. The context is read anew, so the
    // answer may arrive later.
    QFuture<std::optional<Mode>> effectiveMode() const;
    // The same decision for a context already read.
    std::optional<Mode> effectiveMode(const ModeContext& context) const;
    // The name of the mode that applies by the context the modes list read last (at most two
    // seconds ago), so that showing it never waits for other programs; "Mode OFF" when there is
    // none.
    QString effectiveModeName() const;

    void setModeOverride(const Mode& mode);
    void clearModeOverride();

    void hideModeMenu();
    void confirmSelection();
    void moveSelectionUp();
    void moveSelectionDown();
    void selectIndex(int index);

    void loadAvailableModes();
    void loadModeOverride();

signals:
    void selectedModeOverrideChanged();
    void availableModesChanged();
    void selectedIndexChanged();
    void isShowingModeMenuChanged();

private:
    void setSelectedIndex(int index);
    // The override's mode when it is listed.
    std::optional<Mode> overrideMode() const;

    LocalTranscriptionDatabase& m_database;
    ModesViewModel& m_modesViewModel;
    NotificationCenter& m_notifications;
    mutable std::mutex m_mutex;
    std::optional<QUuid> m_selectedModeOverride;
    QList<Mode> m_availableModes;
    bool m_isShowingModeMenu = false;
    int m_selectedIndex = 0;
};
