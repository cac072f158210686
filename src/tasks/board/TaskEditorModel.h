#pragma once

#include "tasks/TaskItem.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class NotificationCenter;
class Pasteboard;
class Scheduler;
class TasksAPI;
class UserDefaults;

// The state of the task editor panel: a private copy of one task's title, description, bookmark
// and single tag, the enabling rules of its controls, the AI command that rewrites the
// description, and the title that the dictation's text processor is generating for a dictated
// task. Nothing reaches the store until Save; the board decides what a save does (onSave) and
// answers, once the store has written it, whether the task was stored, so that a refused save
// keeps the panel open with an error. The panel stays in its saving state until then.
//
// Main thread only. changed() follows every change of the state.
class TaskEditorModel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 copiedIndicatorMs = 1500;
    // How long a dictated task's title is waited for: the chat client's time-out of a transfer.
    static constexpr qint64 titleWaitMs = 180000;

    struct Services {
        TasksAPI& api;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        Pasteboard& pasteboard;
        Scheduler& scheduler;
    };

    struct Board {
        // Stores the edited task with its one tag ("General" for none); true when it was stored.
        std::function<QCoro::Task<bool>(const TaskItem& task, const QString& tagName)> onSave;
        // Closes the panel without storing.
        std::function<void(const TaskItem& task)> onCancel;
        // Whether "TaskTitleGenerated" already named the task, and its stored title.
        std::function<bool(const QUuid& taskId)> wasTitled;
        std::function<std::optional<QString>(const QUuid& taskId)> storedTitle;
    };

    TaskEditorModel(Services services, Board board, const TaskItem& task, bool isNew, const QString& selectedTag,
                    QObject* parent = nullptr);

    const QUuid& editedId() const { return m_task.id; }
    bool isNew() const { return m_isNew; }
    const QString& title() const { return m_task.title; }
    void setTitle(const QString& title);
    const QString& description() const { return m_task.description; }
    void setDescription(const QString& description);
    bool isBookmarked() const { return m_task.isBookmarked; }
    void toggleBookmark();
    const QString& selectedTag() const { return m_selectedTag; }
    void setSelectedTag(const QString& tag);
    const QString& aiCommand() const { return m_aiCommand; }
    void setAiCommand(const QString& command);

    bool isSaving() const { return m_isSaving; }
    bool isProcessingAI() const { return m_isProcessingAI; }
    const std::optional<QString>& aiError() const { return m_aiError; }
    const std::optional<QString>& saveError() const { return m_saveError; }
    bool isTitleLoading() const { return m_isTitleLoading; }
    bool showCopiedIndicator() const { return m_showCopiedIndicator; }

    // The stored flag of a validated OpenAI key, read afresh on every call.
    bool keyVerified() const;
    // "Create", "Create with AI", "Save" or "Enhance".
    QString saveButtonText() const;
    bool canSave() const;
    bool canCancel() const { return !m_isSaving && !m_isProcessingAI; }
    bool isTitleEditable() const { return !m_isSaving && !m_isProcessingAI && !m_isTitleLoading; }
    bool isDescriptionEditable() const { return !m_isProcessingAI; }
    bool canCopy() const { return !m_isProcessingAI && !m_task.description.isEmpty(); }
    // The tag menu, bookmark and delete buttons.
    bool areHeaderControlsEnabled() const { return !m_isProcessingAI; }
    bool isAiFieldEnabled() const;
    QString aiPlaceholder() const;

    // Save: with an AI command, the rewrite; otherwise the task goes to the board.
    void save();
    // Cancel or Escape: nothing while an AI request runs.
    void cancel();
    void copyDescription();
    // The AI section without a verified key: to OpenAI's page of the settings.
    void openProviderSettings();
    // Each time the panel is shown: takes over a title being generated for a dictated task.
    void checkPendingTitleGeneration();
    // One "TaskTitleGenerated" notification's user info.
    void handleTitleGenerated(const QVariantMap& userInfo);
    // The panel is closing: a reply that comes later changes nothing.
    void close() { m_closed = true; }
    bool isClosed() const { return m_closed; }

    // The task as typed, trimmed or not.
    TaskItem editedTask(bool trimmed) const;

    static QString descriptionMissingMessage() { return QStringLiteral("Please add a description before using AI enhancement"); }
    static QString notSavedMessage() { return QStringLiteral("The task could not be saved."); }

signals:
    void changed();

private:
    void runAICommand();
    QCoro::Task<> store(TaskItem task, QString tagName);
    QCoro::Task<> requestEdit(QString text, QString instruction);
    void applyGeneratedTitle(const QString& title);
    void startTitleWait(std::optional<QUuid> awaited);

    Services m_services;
    Board m_board;
    TaskItem m_task;
    bool m_isNew;
    QString m_selectedTag;
    QString m_aiCommand;
    bool m_isSaving = false;
    bool m_isProcessingAI = false;
    std::optional<QString> m_aiError;
    std::optional<QString> m_saveError;
    bool m_isTitleLoading = false;
    // The task whose title is awaited; none accepts any title.
    std::optional<QUuid> m_awaitedTitle;
    bool m_showCopiedIndicator = false;
    bool m_closed = false;
};
