#pragma once

#include <QLoggingCategory>

// The log category of the task board and its editor: "qv.tasks.board".
Q_DECLARE_LOGGING_CATEGORY(lcTaskBoard)
