#pragma once

#include <QLoggingCategory>

// The log category of the AI modes: "qv.modes".
Q_DECLARE_LOGGING_CATEGORY(lcModes)
