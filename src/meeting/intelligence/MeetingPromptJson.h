#pragma once

#include <QList>
#include <QMap>
#include <QString>

// The JSON objects the private chat writes into its prompt: compact, keys in sorted order, every
// value a text, "/" written as "\/", other characters beyond ASCII as they are. Qt's own writer
// never escapes "/", and the model has always been shown the escaped form.
namespace MeetingPromptJson {

using Object = QMap<QString, QString>;

// The text as a JSON string, quotes included.
QString string(const QString& text);
QString object(const Object& object);
QString array(const QList<Object>& objects);

} // namespace MeetingPromptJson
