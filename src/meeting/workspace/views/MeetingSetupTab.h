#pragma once

#include "meeting/model/MeetingRecords.h"
#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class LoftPillButton;
class MeetingDesignView;
class MeetingSessionController;
class KitLabel;
class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The Setup tab of an open meeting: the meeting's title, company and objective, the discussion
// plan (prepare or reset), the background files (drop or browse, preview, remove), the AI and
// consent switches and the presentation logo. Every control edits the meeting through its
// controller; the workspace's autosave writes the typed fields.
class MeetingSetupTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int sideBySideWidth = 820;

    explicit MeetingSetupTab(MeetingSessionController& controller, QWidget* parent = nullptr);

    bool isSideBySide() const { return m_sideBySide; }
    // The slot below the cards where the presentation design editor goes.
    QVBoxLayout* designSlot() const { return m_designSlot; }
    // Places the design editor below the cards; it is given the tab's width less 40 from now on.
    void setDesignEditor(MeetingDesignView* editor);
    MeetingDesignView* designEditor() const { return m_designEditor; }
    QMessageBox* resetDialog() const { return m_resetDialog; }
    // The drop rule: refused (with the wait message) while the controller is busy; otherwise the
    // files among `urls` are imported in order, or the unreadable-drop message is shown.
    bool dropFiles(const QList<QUrl>& urls);

signals:
    // The drop zone was clicked: the workspace shows the open panel.
    void importRequested();
    // A document row was clicked: the workspace shows its preview.
    void previewRequested(const MeetingReference& reference);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void rebuildDocuments();
    void editSession(const std::function<void(MeetingSession&)>& change);
    void askToReset();

    MeetingSessionController& m_controller;
    bool m_sideBySide = true;
    QBoxLayout* m_columns;
    QLineEdit* m_title;
    QLineEdit* m_company;
    QPlainTextEdit* m_objective;
    KitLabel* m_planStatus;
    QPushButton* m_reset;
    QWidget* m_dropZone;
    QVBoxLayout* m_documentRows;
    QList<QUuid> m_shownDocuments;
    QCheckBox* m_cloud;
    QCheckBox* m_consent;
    QAbstractButton* m_removeLogo;
    QVBoxLayout* m_designSlot;
    MeetingDesignView* m_designEditor = nullptr;
    QVBoxLayout* m_outer = nullptr;
    QMessageBox* m_resetDialog = nullptr;
};
