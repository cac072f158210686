/*
 * Defines the application's logging category lcApp, named "qv.app".
 */
#include "app/AppLogCategory.h"

Q_LOGGING_CATEGORY(lcApp, "qv.app")
