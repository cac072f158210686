/*
 * Keeps the editor panel's private copy of one task and connects its controls to the board
 * callbacks and the AI client. Setters change the copy only when the current state allows it, and
 * each real change emits changed(). save() does one of two things: with an AI command it sends the
 * description to runAICommand and requestEdit for a rewrite; otherwise it hands the trimmed task
 * to the board's onSave through the store coroutine. checkPendingTitleGeneration reads and clears
 * the pending-title keys in user defaults, startTitleWait sets the loading flag and a timer, and
 * handleTitleGenerated queues a matching title for applyGeneratedTitle. The coroutines check a
 * QPointer after each await, and the AI reply and title paths also check m_closed, so a late reply
 * changes nothing.
 */
#include "tasks/board/TaskEditorModel.h"

#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "processing/ChatRequestError.h"
#include "processing/TasksAPI.h"
#include "settings/providers/ProviderDeepLink.h"
#include "tasks/board/TaskBoardLog.h"

#include <QPointer>

TaskEditorModel::TaskEditorModel(Services services, Board board, const TaskItem& task, bool isNew, const QString& selectedTag,
                                 QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_board(std::move(board))
    , m_task(task)
    , m_isNew(isNew)
    , m_selectedTag(selectedTag)
{
}

void TaskEditorModel::setTitle(const QString& title)
{
    // An unchanged value returns early, so changed() fires only on real edits. The title is also
    // refused while saving, while an AI request runs or while a dictated title is loading.
    if (m_task.title == title || !isTitleEditable())
        return;
    m_task.title = title;
    emit changed();
}

void TaskEditorModel::setDescription(const QString& description)
{
    // Only a running AI request locks the description, because that request's reply replaces it; a
    // save in progress does not lock it.
    if (m_task.description == description || !isDescriptionEditable())
        return;
    m_task.description = description;
    emit changed();
}

void TaskEditorModel::toggleBookmark()
{
    // Only a running AI request blocks the toggle; a save in progress does not.
    if (m_isProcessingAI)
        return;
    m_task.isBookmarked = !m_task.isBookmarked;
    emit changed();
}

void TaskEditorModel::setSelectedTag(const QString& tag)
{
    if (m_isProcessingAI || m_selectedTag == tag)
        return;
    m_selectedTag = tag;
    emit changed();
}

void TaskEditorModel::setAiCommand(const QString& command)
{
    // The setter accepts a command in any state; isAiFieldEnabled only reports whether the field
    // should take input.
    if (m_aiCommand == command)
        return;
    m_aiCommand = command;
    emit changed();
}

bool TaskEditorModel::keyVerified() const
{
    return m_services.defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::providerVerifiedPrefix) + QStringLiteral("openai"));
}

QString TaskEditorModel::saveButtonText() const
{
    // Two flags pick one of four labels. For example, an existing task with the command "shorten"
    // shows "Enhance", and a new task with no command shows "Create".
    if (m_isNew)
        return m_aiCommand.isEmpty() ? QStringLiteral("Create") : QStringLiteral("Create with AI");
    return m_aiCommand.isEmpty() ? QStringLiteral("Save") : QStringLiteral("Enhance");
}

bool TaskEditorModel::canSave() const
{
    // A title of only blanks trims to empty and blocks saving. So does a save or AI request
    // already in flight, which keeps save() from starting a second one.
    if (m_task.title.trimmed().isEmpty() || m_isSaving || m_isProcessingAI)
        return false;
    // Example: title "Plan" with an empty command gives true. The same task with a command and a
    // description of "  " gives false, and so does a missing verified key.
    return m_aiCommand.isEmpty() || (!m_task.description.trimmed().isEmpty() && keyVerified());
}

bool TaskEditorModel::isAiFieldEnabled() const
{
    // This is the AI half of canSave, and the field is also disabled while saving.
    return keyVerified() && !m_isProcessingAI && !m_isSaving && !m_task.description.trimmed().isEmpty();
}

QString TaskEditorModel::aiPlaceholder() const
{
    if (!keyVerified())
        return QStringLiteral("Add your OpenAI key in Settings to run AI enhancements");
    // The missing-key hint takes priority over the missing-description hint.
    if (m_task.description.trimmed().isEmpty())
        return QStringLiteral("Add description first...");
    return QStringLiteral("AI Command (e.g., 'Expand, make more concise or reword')");
}

TaskItem TaskEditorModel::editedTask(bool trimmed) const
{
    TaskItem task = m_task;
    if (trimmed) {
        task.title = task.title.trimmed();
        task.description = task.description.trimmed();
    }
    // Every call stamps the current time and clears sortOrder and isHighlighted, whatever the task
    // held. A trimmed call and an untrimmed call differ only in title and description.
    task.createdAt = QDateTime::currentDateTime();
    task.updatedAt = task.createdAt;
    task.sortOrder = 0;
    task.isHighlighted = false;
    return task;
}

void TaskEditorModel::save()
{
    // canSave also fails while saving or processing, so repeated clicks do nothing until the first
    // request ends.
    if (!canSave())
        return;
    // m_isSaving stays true through an AI request as well; requestEdit or runAICommand clears it.
    m_isSaving = true;
    m_aiError.reset();
    m_saveError.reset();
    emit changed();
    // With an AI command, Save only rewrites the description and stores nothing. A successful
    // rewrite clears the command, so the next Save stores the task.
    if (!m_aiCommand.isEmpty()) {
        runAICommand();
        return;
    }
    // The returned task is dropped; the coroutine finishes on its own and reports through
    // changed().
    store(editedTask(true), m_selectedTag);
}

QCoro::Task<> TaskEditorModel::store(TaskItem task, QString tagName)
{
    // The model can be destroyed while onSave runs. The QPointer then reads null, and no member
    // may be touched after the await.
    QPointer<TaskEditorModel> self(this);
    bool stored = false;
    // Without an onSave callback, stored stays false and the panel shows notSavedMessage.
    if (m_board.onSave)
        stored = co_await m_board.onSave(task, tagName);
    if (!self)
        co_return;
    if (!stored)
        m_saveError = notSavedMessage();
    m_isSaving = false;
    emit changed();
}

void TaskEditorModel::cancel()
{
    // Same condition as canCancel: Escape during a request or save is ignored.
    if (m_isProcessingAI || m_isSaving)
        return;
    if (m_board.onCancel)
        m_board.onCancel(editedTask(false));
}

void TaskEditorModel::copyDescription()
{
    // Nothing happens while an AI request runs or when the description is empty.
    if (!canCopy())
        return;
    m_services.pasteboard.setText(m_task.description);
    m_showCopiedIndicator = true;
    emit changed();
    // Never cancelled: the first of two quick copies ends the confirmation.
    m_services.scheduler.callAfter(copiedIndicatorMs, this, [this] {
        m_showCopiedIndicator = false;
        emit changed();
    });
}

void TaskEditorModel::openProviderSettings()
{
    ProviderDeepLink::openProviderSettings(m_services.defaults, m_services.notifications, QStringLiteral("openai"));
}

// The AI command ---------------------------------------------------------------------------------

void TaskEditorModel::runAICommand()
{
    // This is a second guard behind canSave. On failure it shows descriptionMissingMessage and
    // clears m_isSaving, so the panel leaves its saving state.
    if (m_aiCommand.isEmpty() || m_task.description.trimmed().isEmpty()) {
        m_aiError = descriptionMissingMessage();
        m_isSaving = false;
        emit changed();
        return;
    }
    // While m_isProcessingAI is set, the description, tag, bookmark and cancel are all locked
    // until the reply arrives.
    m_isProcessingAI = true;
    m_aiError.reset();
    emit changed();
    // The description is sent as typed, blanks included.
    requestEdit(m_task.description, m_aiCommand);
}

QCoro::Task<> TaskEditorModel::requestEdit(QString text, QString instruction)
{
    // The QPointer catches a destroyed model; m_closed catches a panel that was closed but is
    // still alive.
    QPointer<TaskEditorModel> self(this);
    TasksAPI& api = m_services.api;
    std::optional<QString> result;
    QString error;
    try {
        // A ChatRequestError becomes its localized description and any other std::exception
        // becomes its what() text. Anything else is not caught here.
        const TasksAPI::TextEdit edit = co_await api.editText(std::move(text), std::move(instruction));
        result = edit.text;
    } catch (const ChatRequestError& failure) {
        error = failure.localizedDescription();
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    if (!self)
        co_return;
    // A reply for a panel that closed meanwhile goes nowhere: the request only counts as ended.
    if (m_closed) {
        m_isProcessingAI = false;
        m_isSaving = false;
        co_return;
    }
    if (result) {
        // Example: the command "shorten" succeeds, the reply replaces the description and the
        // command is cleared, so the button reads "Save" or "Create" again.
        m_task.description = *result;
        m_aiCommand.clear();
    } else {
        qCInfo(lcTaskBoard).noquote() << "The task editor's AI command failed:" << error;
        // On failure the command and description are kept, so the user can retry with one more
        // Save.
        m_aiError = error;
    }
    m_isProcessingAI = false;
    m_isSaving = false;
    emit changed();
}

// The title of a dictated task -------------------------------------------------------------------

void TaskEditorModel::checkPendingTitleGeneration()
{
    const QString flagKey = QString::fromLatin1(UserDefaultsKeys::pendingTaskIsGeneratingTitle);
    const QString idKey = QString::fromLatin1(UserDefaultsKeys::pendingTaskId);
    // Without the flag no title is pending, and both keys are left as they are.
    if (!m_services.defaults.boolValue(flagKey))
        return;
    const std::optional<QString> pendingText = m_services.defaults.stringValue(idKey);
    // A missing or unparsable id leaves pendingId empty, and startTitleWait then accepts a title
    // for any task.
    const std::optional<QUuid> pendingId = pendingText ? UuidText::parse(*pendingText) : std::nullopt;

    // Both keys are cleared only in the two branches below. When neither applies, the pending
    // state stays for a later panel.
    if (!m_isNew && pendingId == m_task.id) {
        // The dictated task is stored already: its title comes from the notification that names
        // it, or is read back when that came before the panel opened.
        m_services.defaults.remove(flagKey);
        m_services.defaults.remove(idKey);
        // wasTitled means the notification arrived before this panel opened, so the stored title
        // is read back instead. If no stored title is found, the title stays unchanged and no wait
        // starts.
        if (m_board.wasTitled && m_board.wasTitled(m_task.id)) {
            if (const auto stored = m_board.storedTitle ? m_board.storedTitle(m_task.id) : std::nullopt) {
                m_task.title = *stored;
                emit changed();
            }
            return;
        }
        // The task is stored but not yet titled, so the wait is for the notification that names
        // this id.
        startTitleWait(pendingId);
        return;
    }
    // A new panel holding dictated text takes over the wait only when it has no title yet and has
    // a description. Clearing the keys keeps a later panel from taking over the same wait.
    if (m_isNew && m_task.title.isEmpty() && !m_task.description.isEmpty()) {
        m_services.defaults.remove(flagKey);
        m_services.defaults.remove(idKey);
        startTitleWait(pendingId);
    }
}

void TaskEditorModel::startTitleWait(std::optional<QUuid> awaited)
{
    m_isTitleLoading = true;
    m_awaitedTitle = awaited;
    emit changed();
    // The timer is never cancelled. When a title has already arrived, m_isTitleLoading is false
    // and the callback does nothing.
    m_services.scheduler.callAfter(titleWaitMs, this, [this] {
        if (!m_isTitleLoading || m_closed)
            return;
        // No title came: the stored one stands.
        if (!m_isNew && m_board.storedTitle) {
            if (const auto stored = m_board.storedTitle(m_task.id))
                m_task.title = *stored;
        }
        m_isTitleLoading = false;
        emit changed();
    });
}

void TaskEditorModel::handleTitleGenerated(const QVariantMap& userInfo)
{
    const QVariant title = userInfo.value(QString::fromLatin1(NotificationUserInfoKeys::generatedTitle));
    const QVariant wasGenerated = userInfo.value(QString::fromLatin1(NotificationUserInfoKeys::wasGenerated));
    // Both values must carry exactly these types; a notification with any other shape is ignored.
    if (title.typeId() != QMetaType::QString || wasGenerated.typeId() != QMetaType::Bool)
        return;
    // A title that arrives when nothing is awaited is dropped, including one that comes after the
    // wait timer has fired.
    if (!m_isTitleLoading)
        return;
    if (m_awaitedTitle) {
        // A missing or unparsable id parses to none, which never equals an awaited id, so that
        // title is rejected.
        const auto named = UuidText::parse(userInfo.value(QString::fromLatin1(NotificationUserInfoKeys::taskId)).toString());
        if (named != m_awaitedTitle)
            return;
    }
    const QString text = title.toString();
    // The title is applied later from the event loop. applyGeneratedTitle checks m_closed again,
    // because the panel may close in the meantime.
    QMetaObject::invokeMethod(this, [this, text] { applyGeneratedTitle(text); }, Qt::QueuedConnection);
}

void TaskEditorModel::applyGeneratedTitle(const QString& title)
{
    if (m_closed)
        return;
    // The title field is locked while the title loads, so no typed text is overwritten here.
    m_task.title = title;
    m_isTitleLoading = false;
    emit changed();
}

#include "moc_TaskEditorModel.cpp"
