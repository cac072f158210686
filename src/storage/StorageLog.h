#pragma once

#include <QLoggingCategory>

// The log category of the storage area: "qv.storage".
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
