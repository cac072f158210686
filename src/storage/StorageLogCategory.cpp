/*
 * Defines lcStorage, the storage log category named "qv.storage".
 */
#include "storage/StorageLogCategory.h"

Q_LOGGING_CATEGORY(lcStorage, "qv.storage")
