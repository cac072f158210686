/*
 * Defines the task board's logging category, which the header declares for the other files.
 */
#include "tasks/board/TaskBoardLog.h"

Q_LOGGING_CATEGORY(lcTaskBoard, "qv.tasks.board")
