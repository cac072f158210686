#pragma once

#include <QLoggingCategory>

// The log category of the account service: "qv.account". The account token is never logged.
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
