#pragma once

#include <QLoggingCategory>

// The log category of the application core: "qv.app".
Q_DECLARE_LOGGING_CATEGORY(lcApp)
