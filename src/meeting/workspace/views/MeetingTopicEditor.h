#pragma once

#include "meeting/model/MeetingSession.h"

#include <QDialog>

#include <functional>
#include <optional>

class KitLabel;
class LoftPillButton;
class MeetingSessionController;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The sheet in which a discussion point is added, edited or deleted: its title, question and
// public context. Nothing reaches the meeting before "Save point"; Cancel keeps the typed values
// until the next opening overwrites them.
class MeetingTopicEditor : public QDialog {
    Q_OBJECT
public:
    explicit MeetingTopicEditor(MeetingSessionController& controller, QWidget* parent = nullptr);

    // Fills the fields from the point (or empties them for a new one) and shows the sheet.
    void openFor(const std::optional<MeetingTopic>& topic);
    const std::optional<QUuid>& editingTopicID() const { return m_editingTopicID; }

    void savePoint();
    void deletePoint();

    QLineEdit* titleField() const { return m_title; }
    QLineEdit* questionField() const { return m_question; }
    QPlainTextEdit* contextEditor() const { return m_detail; }
    LoftPillButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }
    KitLabel* heading() const { return m_heading; }

private:
    void updateSaveEnabled();
    void publish(const std::function<void(MeetingSession&)>& change);

    MeetingSessionController& m_controller;
    std::optional<QUuid> m_editingTopicID;
    KitLabel* m_heading;
    QLineEdit* m_title;
    QLineEdit* m_question;
    QPlainTextEdit* m_detail;
    LoftPillButton* m_cancel;
    QPushButton* m_delete;
    LoftPillButton* m_save;
};
