/*
 * Converts the lifetime statistics to and from a JSON object with one key per field. toJson writes
 * the plain numbers directly, nests the breakdown, prompts and task objects through their own
 * toJson, and writes the date as text through JsonFields. fromJson reads every scalar key through
 * one JsonFields, which gathers failures so that a single ok() check covers them all. It then
 * checks the usage history and decodes the three nested objects last. Any failure answers nullopt,
 * so a partly filled value is never returned.
 */
#include "activity/ActivityStats.h"

#include "storage/JsonFields.h"

#include <QJsonArray>

QJsonObject ActivityStats::toJson() const
{
    // The usage history becomes a JSON array of numbers, in list order.
    QJsonArray history;
    for (double value : usageHistory)
        history.append(value);
    return QJsonObject{
        {QStringLiteral("wordCount"), wordCount},
        {QStringLiteral("recordingTimeSeconds"), recordingTimeSeconds},
        {QStringLiteral("timesSaved"), timesSaved},
        {QStringLiteral("timeSavedBreakdown"), timeSavedBreakdown.toJson()},
        {QStringLiteral("transcriptionsCount"), transcriptionsCount},
        {QStringLiteral("promptsUsage"), promptsUsage.toJson()},
        {QStringLiteral("parseTextFixes"), parseTextFixes},
        {QStringLiteral("assistantEdits"), assistantEdits},
        {QStringLiteral("assistantCalls"), assistantCalls},
        {QStringLiteral("tasks"), tasks.toJson()},
        {QStringLiteral("accuracy"), accuracy},
        {QStringLiteral("lastRecordingDate"), JsonFields::dateText(lastRecordingDate)},
        {QStringLiteral("activeProject"), activeProject},
        {QStringLiteral("usageHistory"), history},
        {QStringLiteral("aiCreditsUsed"), aiCreditsUsed},
        {QStringLiteral("noteListsCount"), noteListsCount},
        {QStringLiteral("taskListsCount"), taskListsCount},
    };
}

std::optional<ActivityStats> ActivityStats::fromJson(const QJsonObject& object)
{
    JsonFields fields(object);
    ActivityStats stats;
    stats.wordCount = fields.requiredInt64("wordCount");
    stats.recordingTimeSeconds = fields.requiredInt64("recordingTimeSeconds");
    stats.timesSaved = fields.requiredInt64("timesSaved");
    // The three nested objects are only fetched as raw objects here; they are decoded after the
    // scalar keys and the history have passed.
    const QJsonObject breakdown = fields.requiredObject("timeSavedBreakdown");
    stats.transcriptionsCount = fields.requiredInt64("transcriptionsCount");
    const QJsonObject prompts = fields.requiredObject("promptsUsage");
    stats.parseTextFixes = fields.requiredInt64("parseTextFixes");
    stats.assistantEdits = fields.requiredInt64("assistantEdits");
    stats.assistantCalls = fields.requiredInt64("assistantCalls");
    const QJsonObject tasks = fields.requiredObject("tasks");
    stats.accuracy = fields.requiredDouble("accuracy");
    stats.lastRecordingDate = fields.requiredDate("lastRecordingDate");
    stats.activeProject = fields.requiredString("activeProject");
    stats.aiCreditsUsed = fields.requiredInt64("aiCreditsUsed");
    stats.noteListsCount = fields.requiredInt64("noteListsCount");
    stats.taskListsCount = fields.requiredInt64("taskListsCount");
    // The history is read straight from the object, not through `fields`, so a missing key shows
    // up as a non-array value here rather than in ok().
    const QJsonValue history = object.value(QStringLiteral("usageHistory"));
    if (!fields.ok() || !history.isArray())
        return std::nullopt;
    for (const QJsonValue& value : history.toArray()) {
        // One non-number element rejects the whole object: [1, "2"] gives nullopt, not a history
        // of [1].
        if (!value.isDouble())
            return std::nullopt;
        stats.usageHistory.append(value.toDouble());
    }
    const auto decodedBreakdown = TimeSavedBreakdown::fromJson(breakdown);
    const auto decodedPrompts = PromptsUsage::fromJson(prompts);
    const auto decodedTasks = TasksStats::fromJson(tasks);
    // All three nested objects must decode, or none of them is used.
    if (!decodedBreakdown || !decodedPrompts || !decodedTasks)
        return std::nullopt;
    stats.timeSavedBreakdown = *decodedBreakdown;
    stats.promptsUsage = *decodedPrompts;
    stats.tasks = *decodedTasks;
    return stats;
}
