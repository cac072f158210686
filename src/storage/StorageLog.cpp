/*
 * Defines the storage log category under the name "qv.storage".
 */
#include "storage/StorageLog.h"

Q_LOGGING_CATEGORY(lcStorage, "qv.storage")
