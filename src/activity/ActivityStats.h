/*
 * Declares the record of lifetime statistics, with equality over every field and JSON conversion.
 * The dashboard view model keeps the last loaded value and emits a change only when a new load
 * differs by operator!=. Because of this, a field that is left out of the comparison would never
 * refresh the dashboard by itself.
 */
#pragma once

#include "activity/PromptsUsage.h"
#include "activity/TasksStats.h"
#include "activity/TimeSavedBreakdown.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The lifetime figures of the statistics.
struct ActivityStats {
    qint64 wordCount = 0;
    qint64 recordingTimeSeconds = 0;
    // Seconds of typing saved.
    qint64 timesSaved = 0;
    TimeSavedBreakdown timeSavedBreakdown;
    qint64 transcriptionsCount = 0;
    // Notes in total and prompts used.
    PromptsUsage promptsUsage;
    qint64 parseTextFixes = 0;
    qint64 assistantEdits = 0;
    qint64 assistantCalls = 0;
    TasksStats tasks;
    // Compared with plain == on doubles, so any difference in value counts as a change.
    double accuracy = 0;
    QDateTime lastRecordingDate;
    QString activeProject;
    // Kept in order; fromJson rejects a history that has any non-number entry.
    QList<double> usageHistory;
    qint64 aiCreditsUsed = 0;
    qint64 noteListsCount = 0;
    qint64 taskListsCount = 0;

    // Compares all 17 fields. A field added to the struct must also be added here, in toJson and
    // in fromJson to take part in comparison and storage.
    friend bool operator==(const ActivityStats& a, const ActivityStats& b)
    {
        return a.wordCount == b.wordCount && a.recordingTimeSeconds == b.recordingTimeSeconds
            && a.timesSaved == b.timesSaved && a.timeSavedBreakdown == b.timeSavedBreakdown
            && a.transcriptionsCount == b.transcriptionsCount && a.promptsUsage == b.promptsUsage
            && a.parseTextFixes == b.parseTextFixes && a.assistantEdits == b.assistantEdits
            && a.assistantCalls == b.assistantCalls && a.tasks == b.tasks && a.accuracy == b.accuracy
            && a.lastRecordingDate == b.lastRecordingDate && a.activeProject == b.activeProject
            && a.usageHistory == b.usageHistory && a.aiCreditsUsed == b.aiCreditsUsed
            && a.noteListsCount == b.noteListsCount && a.taskListsCount == b.taskListsCount;
    }
    friend bool operator!=(const ActivityStats& a, const ActivityStats& b) { return !(a == b); }

    // One key per field, named as the field; all required.
    QJsonObject toJson() const;
    // Answers nullopt when any key is missing or has the wrong type, when a history entry is not a
    // number, or when a nested object does not decode.
    static std::optional<ActivityStats> fromJson(const QJsonObject& object);
};
