// The chat model's task-list reply: the fenced JSON array of titles and descriptions, and the
// task records handed to the tasks feature.
#include "FuzzSupport.h"

#include "processing/ChatReplyDecodingError.h"
#include "processing/TaskItemResponse.h"
#include "processing/TasksAPI.h"
#include "tasks/TaskItem.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body = fuzzsupport::bytes(data, size);
    try {
        (void)TasksAPI::parseTasks(QString::fromUtf8(body));
    } catch (const ChatReplyDecodingError&) {
    }
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const QJsonArray records = QJsonDocument::fromJson(TasksAPI::cleanJSONResponse(QString::fromUtf8(body)).toUtf8()).array();
    for (const QJsonValue& record : records) {
        QString error;
        if (const std::optional<TaskItemResponse> response = TaskItemResponse::fromJson(record.toObject(), &error))
            (void)TasksAPI::makeTaskItem(*response, QUuid(), now);
    }
    return 0;
}
