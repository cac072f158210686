/*
 * Defines the recognition logging category under the name "qv.recognition".
 */
#include "recognition/RecognitionLog.h"

Q_LOGGING_CATEGORY(lcRecognition, "qv.recognition")
