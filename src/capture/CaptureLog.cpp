/*
 * Defines the lcCapture category under the name "qv.capture".
 */
#include "capture/CaptureLog.h"

Q_LOGGING_CATEGORY(lcCapture, "qv.capture")
