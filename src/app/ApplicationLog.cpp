/*
 * Defines the application core's log category that ApplicationLog.h declares.
 */
#include "app/ApplicationLog.h"

Q_LOGGING_CATEGORY(lcApp, "qv.app")
