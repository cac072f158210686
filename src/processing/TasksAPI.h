#pragma once

#include "processing/TaskItemResponse.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

class OpenAIService;
class UserDefaults;
struct TaskItem;

// The chat requests the application shares beyond the parser: planning a task list from a
// one-line prompt (a specification, then a JSON task list), and rewriting a text by an
// instruction (used by the AI modes, the modes tester, the note rewrite and the task editor).
// Requests throw the chat client's errors unchanged; task planning also throws a
// ChatReplyDecodingError for a task list it cannot read. Keeps no state.
class TasksAPI {
public:
    struct ExtractedTask {
        QString title;
        QString description;

        bool operator==(const ExtractedTask& other) const = default;
    };

    struct TaskListGeneration {
        bool success = false;
        QString listName;
        QList<TaskItemResponse> tasks;
        QString projectPlan;
    };

    struct TextEdit {
        bool success = false;
        QString text;
    };

    TasksAPI(OpenAIService& chat, UserDefaults& defaults);

    static const QString& specificationSystemPrompt();
    static const QString& actionPlanSystemPrompt();
    static const QString& editSystemPrompt();

    QCoro::Task<TaskListGeneration> generateTaskList(QString listName, QString prompt);
    QCoro::Task<TextEdit> editText(QString text, QString instruction);

    // Records "openai" as the preferred provider and answers the stored chat model ("gpt-4o"
    // when none, or an empty one, is stored).
    QString currentModel();

    static QString cleanJSONResponse(const QString& text);
    // Throws ChatReplyDecodingError unless the reply is a JSON array of objects with the string
    // members "title" and "description".
    static QList<ExtractedTask> parseTasks(const QString& reply);
    // Unreadable dates become `now`, an unreadable id a new one, an unknown status "To Do".
    static TaskItem makeTaskItem(const TaskItemResponse& response, const QUuid& listId, const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    OpenAIService& m_chat;
    UserDefaults& m_defaults;
};
