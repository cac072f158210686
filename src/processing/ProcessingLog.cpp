/*
 * Defines the "qv.processing" logging category that the header declares.
 */
#include "processing/ProcessingLog.h"

Q_LOGGING_CATEGORY(lcProcessing, "qv.processing")
