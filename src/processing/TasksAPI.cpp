/*
 * Wraps the chat client for two jobs: building a task list in two chat rounds, and rewriting a
 * text by an instruction. Both jobs take their model from currentModel, which also writes the
 * provider preference. generateTaskList first asks for a specification, then sends that reply back
 * as the user message of a second request that asks for a JSON array, which parseTasks reads after
 * cleanJSONResponse has removed the code fences. Each task read is wrapped with a new id and a
 * shared timestamp. makeTaskItem turns one such response into a TaskItem and falls back to
 * defaults for fields it cannot read.
 */
#include "processing/TasksAPI.h"

#include "platform/IsoDate.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "processing/ChatReplyDecodingError.h"
#include "processing/OpenAIService.h"
#include "processing/TextPatterns.h"
#include "names/UserDefaultsKeys.h"
#include "tasks/TaskItem.h"
#include "tasks/TaskStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// The Markdown code fence that a reply may wrap its JSON in.
const QString kFence = QStringLiteral("```");
// Used when the stored model is missing or empty.
const char* const kDefaultModel = "gpt-4o";

// The internet date-time form: seconds, no fraction, "Z" or an offset.
std::optional<QDateTime> readInternetDate(const QString& text)
{
    // The pattern admits only this exact form, with "+0100" and "+01:00" both allowed; Qt then
    // checks the values, so "2026-13-05T14:07:00Z" passes the pattern but fails isValid, and
    // "2026-03-05T14:07Z" fails the pattern.
    static const QRegularExpression form =
        TextPatterns::compile(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:?\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString trimQuotesAndBlanks(const QString& text)
{
    // Strips double quotes, single quotes, newlines and spaces from both ends only; tabs and \r
    // stay, as do inner quotes, so "\"Say \"hi\"\"\n" becomes "Say \"hi".
    const auto strip = [](QChar c) { return c == u'"' || c == u'\'' || c == u'\n' || c == u' '; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && strip(text[start]))
        ++start;
    while (end > start && strip(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

TasksAPI::TasksAPI(OpenAIService& chat, UserDefaults& defaults)
    : m_chat(chat)
    , m_defaults(defaults)
{
}

const QString& TasksAPI::specificationSystemPrompt()
{
    static const QString prompt = QStringLiteral(
        "You are a technical specification writer. Generate comprehensive project specifications in markdown format. Include: project "
        "overview, requirements, technical approach, key features, implementation details, and success criteria. Be specific and "
        "actionable.");
    return prompt;
}

const QString& TasksAPI::actionPlanSystemPrompt()
{
    static const QString prompt = QStringLiteral(
        "Based on the following technical specification, create a detailed action plan. Return a JSON array of tasks with 'title' and "
        "'description' fields, ordered logically for implementation. Make descriptions specific and actionable. Return ONLY the JSON.");
    return prompt;
}

const QString& TasksAPI::editSystemPrompt()
{
    static const QString prompt = QStringLiteral(
        "You are a helpful AI editor. Follow the user's instruction to edit the text. Return ONLY the edited text with no surrounding "
        "quotes, no explanations, and no additional formatting.");
    return prompt;
}

QString TasksAPI::currentModel()
{
    // Writes the provider preference on every call, before the model is read.
    m_defaults.setString(QLatin1String(UserDefaultsKeys::quillvoicePreferredLlmProvider), QStringLiteral("openai"));
    const std::optional<QString> stored = m_defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoiceProviderModelOpenai));
    // An empty stored value counts as no value.
    if (stored && !stored->isEmpty())
        return *stored;
    return QLatin1String(kDefaultModel);
}

QCoro::Task<TasksAPI::TaskListGeneration> TasksAPI::generateTaskList(QString listName, QString prompt)
{
    const QString model = currentModel();
    // (Message lists are named: g++ 12 mishandles braced lists inside a co_await expression.)
    QList<ChatMessage> specificationRequest;
    specificationRequest.append(makeChatMessage(QStringLiteral("system"), specificationSystemPrompt()));
    specificationRequest.append(makeChatMessage(QStringLiteral("user"), QStringLiteral("Create a detailed technical specification for: ") + prompt));
    // The specification reply becomes both projectPlan and the input to the second round; an
    // exception from chat ends the coroutine before any result is built.
    const QString projectPlan = co_await m_chat.chat(specificationRequest, model);

    QList<ChatMessage> planRequest;
    planRequest.append(makeChatMessage(QStringLiteral("system"), actionPlanSystemPrompt()));
    planRequest.append(makeChatMessage(QStringLiteral("user"), projectPlan));
    const QString plan = co_await m_chat.chat(planRequest, model);
    // parseTasks may throw ChatReplyDecodingError, which leaves this coroutine without building a
    // result.
    const QList<ExtractedTask> extracted = parseTasks(plan);

    // The time is taken once, so every task gets the same createdAt and updatedAt.
    const QString createdAt = IsoDate::format(QDateTime::currentDateTimeUtc());
    TaskListGeneration result;
    // success is true on every path that reaches here, because failures leave as exceptions.
    result.success = true;
    result.listName = listName;
    result.projectPlan = projectPlan;
    for (qsizetype i = 0; i < extracted.size(); ++i) {
        TaskItemResponse task;
        task.id = UuidText::makeUpper();
        task.title = extracted[i].title;
        task.description = extracted[i].description;
        task.status = TaskStatuses::rawValue(TaskStatus::todo);
        task.isBookmarked = false;
        // sortOrder follows the array order and starts at 0.
        task.sortOrder = static_cast<int>(i);
        task.createdAt = createdAt;
        task.updatedAt = createdAt;
        result.tasks.append(task);
    }
    co_return result;
}

QCoro::Task<TasksAPI::TextEdit> TasksAPI::editText(QString text, QString instruction)
{
    const QString model = currentModel();
    QList<ChatMessage> messages;
    messages.append(makeChatMessage(QStringLiteral("system"), editSystemPrompt()));
    messages.append(makeChatMessage(QStringLiteral("user"), QStringLiteral("Text: ") + text + QStringLiteral("\n\nInstruction: ") + instruction));
    const QString reply = co_await m_chat.chat(messages, model);
    // success is always true here; the reply loses its surrounding quotes and blanks.
    co_return TextEdit{true, trimQuotesAndBlanks(reply)};
}

QString TasksAPI::cleanJSONResponse(const QString& text)
{
    // Trimming comes first so that a fence after leading white space is still found.
    QString result = text.trimmed();
    const QString fencedJson = kFence + QStringLiteral("json");
    // "```json" is tested first because a plain "```" is a prefix of it; for example,
    // "```json\n[...]\n```" comes out as "[...]".
    if (result.startsWith(fencedJson))
        result.remove(fencedJson);
    else if (result.startsWith(kFence))
        result.remove(kFence);
    if (result.endsWith(kFence))
        result.chop(kFence.size());
    return result.trimmed();
}

QList<TasksAPI::ExtractedTask> TasksAPI::parseTasks(const QString& reply)
{
    const QByteArray data = cleanJSONResponse(reply).toUtf8();
    // A reply that is empty after cleaning yields no tasks rather than an error.
    if (data.isEmpty())
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ChatReplyDecodingError(QStringLiteral("The task list could not be read: %1.").arg(parseError.errorString()));
    if (!document.isArray())
        throw ChatReplyDecodingError(QStringLiteral("The task list could not be read: it is not a JSON array."));

    QList<ExtractedTask> tasks;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // A non-object entry turns into an empty object here, so the isObject test below is what
        // reports it.
        const QJsonObject object = array.at(i).toObject();
        const QJsonValue title = object.value(QLatin1String("title"));
        const QJsonValue description = object.value(QLatin1String("description"));
        // Errors number tasks from 1; for example, [{"title":"A"}] throws "task 1 needs the texts
        // ...".
        if (!array.at(i).isObject() || !title.isString() || !description.isString()) {
            throw ChatReplyDecodingError(
                QStringLiteral("The task list could not be read: task %1 needs the texts \"title\" and \"description\".").arg(i + 1));
        }
        tasks.append(ExtractedTask{title.toString(), description.toString()});
    }
    return tasks;
}

TaskItem TasksAPI::makeTaskItem(const TaskItemResponse& response, const QUuid& listId, const QDateTime& now)
{
    TaskItem task;
    // An unknown status falls back to To Do.
    task.status = TaskStatuses::fromRawValue(response.status).value_or(TaskStatus::todo);
    task.createdAt = readInternetDate(response.createdAt).value_or(now);
    task.updatedAt = readInternetDate(response.updatedAt).value_or(now);
    // An id that does not parse is replaced by a newly made one.
    task.id = UuidText::parse(response.id).value_or(UuidText::make());
    task.title = response.title;
    task.description = response.description;
    task.isBookmarked = response.isBookmarked;
    task.sortOrder = response.sortOrder;
    // The list comes from the caller, and highlighting always starts off.
    task.listId = listId;
    task.isHighlighted = false;
    return task;
}
