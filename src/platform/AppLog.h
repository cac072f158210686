#pragma once

#include <QLoggingCategory>
#include <QString>

// The application's diagnostic log. Every area declares its own Qt logging category, named
// "qv.<area>" (qv.storage, qv.processing, …), and writes its log lines through it; the
// application installs the file logger as Qt's message handler, so a line of a "qv." category
// lands in ~/Documents/Logs/quillvoice.log, one line per call, in call order. Messages of every
// other category (Qt's own, and the console diagnostics that use the default category) stay on
// the console. QT_LOGGING_RULES switches an area's lines off ("qv.storage.info=false").
//
// Without an installed handler (in tests) the lines go to Qt's default output.
namespace AppLog {

// Writes `message` as one info line of `category`, naming `function` (the calling operation in
// its source form, "saveSelectedModeOverride(modeId:)") as the line's function. Never blocks on
// the file.
void write(const QLoggingCategory& category, const char* function, const QString& message);

// True for the categories whose lines belong in the log file: those named "qv." or below.
bool isLogFileCategory(const char* categoryName);

} // namespace AppLog
