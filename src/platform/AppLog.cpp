/*
 * Writes info lines through a given Qt category and tells which category names belong in the log
 * file.
 */
#include "platform/AppLog.h"

#include <QMessageLogger>

#include <cstring>

namespace AppLog {

void write(const QLoggingCategory& category, const char* function, const QString& message)
{
    if (!category.isInfoEnabled())
        return;
    QMessageLogger(nullptr, 0, function, category.categoryName()).info().noquote() << message;
}

bool isLogFileCategory(const char* categoryName)
{
    // A null name gives false, and "qv" without the dot does not match.
    return categoryName != nullptr && std::strncmp(categoryName, "qv.", 3) == 0;
}

} // namespace AppLog
