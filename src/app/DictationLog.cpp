/*
 * Defines the dictation log category that DictationLog.h declares.
 */
#include "app/DictationLog.h"

Q_LOGGING_CATEGORY(lcDictation, "qv.dictation")
