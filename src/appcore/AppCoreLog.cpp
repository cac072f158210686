/*
 * Defines lcAppCore, whose messages can be filtered by the name qv.appcore.
 */
#include "appcore/AppCoreLog.h"

Q_LOGGING_CATEGORY(lcAppCore, "qv.appcore")
