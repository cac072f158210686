/*
 * Defines the category once for the whole program.
 */
#include "recognition/engine/SpeechLog.h"

Q_LOGGING_CATEGORY(lcSpeech, "qv.speech")
