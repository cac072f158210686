/*
 * Defines the modes logging category that the header declares, so any file can log under it.
 */
#include "modes/ModesLog.h"

Q_LOGGING_CATEGORY(lcModes, "qv.modes")
