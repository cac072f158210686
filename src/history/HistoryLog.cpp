/*
 * Defines the history logging category under the name "qv.history".
 */
#include "history/HistoryLog.h"

Q_LOGGING_CATEGORY(lcHistory, "qv.history")
