/*
 * Defines the "qv.providers" logging category declared in the header, for qCDebug and its kin.
 */
#include "settings/providers/ProvidersLog.h"

Q_LOGGING_CATEGORY(lcProviders, "qv.providers")
