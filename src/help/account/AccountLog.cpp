/*
 * Defines the account logging category the header declares, named qv.account.
 */
#include "help/account/AccountLog.h"

Q_LOGGING_CATEGORY(lcAccount, "qv.account")
