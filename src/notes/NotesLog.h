#pragma once

#include <QLoggingCategory>

// The log category of the notes area: "qv.notes".
Q_DECLARE_LOGGING_CATEGORY(lcNotes)
