/*
 * Checks the task records' value rules: a status is read only from its exact text, the statuses
 * are listed in board order, a status hashes like its text, and list and task equality looks at
 * every field, nested tasks included.
 */
#include "tasks/TaskList.h"

#include <gtest/gtest.h>

namespace {

TEST(TaskRecordsTest, StatusTextsMatchExactly)
{
    EXPECT_EQ(TaskStatuses::fromRawValue(QStringLiteral("To Do")), TaskStatus::todo);
    EXPECT_EQ(TaskStatuses::fromRawValue(QStringLiteral("In Progress")), TaskStatus::inProgress);
    EXPECT_EQ(TaskStatuses::fromRawValue(QStringLiteral("Done")), TaskStatus::done);
    // Case, surrounding spaces, a missing space and the empty text are all refused.
    for (const char* text : {"to do", "DONE", " Done", "Done ", "ToDo", "InProgress", ""})
        EXPECT_FALSE(TaskStatuses::fromRawValue(QString::fromLatin1(text)).has_value()) << text;
    EXPECT_EQ(TaskStatuses::allCases(), (QList<TaskStatus>{TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done}));
    // With the same seed, a status hashes like its text, so the two can stand for each other as
    // hash keys.
    EXPECT_EQ(qHash(TaskStatus::done, 7), qHash(QStringLiteral("Done"), 7));
}

TEST(TaskRecordsTest, EqualityComparesEveryField)
{
    const QDateTime time(QDate(2024, 3, 1), QTime(9, 0), Qt::LocalTime);
    const QUuid listId = QUuid::createUuid();
    TaskList list{listId, QStringLiteral("Home"), {}, time, time, std::nullopt, std::nullopt};
    for (int i = 0; i < 3; ++i)
        list.tasks.append(TaskItem{QUuid::createUuid(), QStringLiteral("t"), QString(), TaskStatus::todo, false, time, time, listId, i, false});

    TaskItem highlighted = list.tasks[0];
    highlighted.isHighlighted = true;
    EXPECT_NE(highlighted, list.tasks[0]);

    TaskList touched = list;
    // A change inside one nested task is enough to make the lists unequal.
    touched.tasks[2].updatedAt = time.addSecs(1);
    EXPECT_NE(touched, list);

    TaskList withEmptyPrompt = list;
    // An empty prompt is a value, so it differs from the list's absent prompt.
    withEmptyPrompt.originalPrompt = QString();
    EXPECT_NE(withEmptyPrompt, list);
    EXPECT_EQ(TaskList(list), list);
}

} // namespace
