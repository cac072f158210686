/*
 * Rewrites a text through the instruction prompt of the effective mode, using TasksAPI's text
 * edit. The input comes back unchanged when the styles module is off, no mode is selected, the
 * prompt is empty, or the edit throws.
 */
#include "processing/ModeProcessingService.h"

#include "modes/ModeSelectionCoordinator.h"
#include "platform/UserDefaults.h"
#include "processing/ProcessingLog.h"
#include "processing/TasksAPI.h"
#include "names/UserDefaultsKeys.h"

#include <qcoro/qcorofuture.h>

#include <exception>

ModeProcessingService::ModeProcessingService(UserDefaults& defaults, ModeSelectionCoordinator& selection, TasksAPI& edits)
    : m_defaults(defaults)
    , m_selection(selection)
    , m_edits(edits)
{
}

QString ModeProcessingService::instructionFor(const QString& prompt)
{
    // Wraps the mode prompt so the model returns only the rewritten text instead of a
    // conversational reply.
    return QStringLiteral("Process the input text according to this instruction: ") + prompt
        + QStringLiteral(". IMPORTANT: Only return the processed version of the input text. Do NOT engage in conversation or "
                         "respond as a chatbot.");
}

QCoro::Task<QString> ModeProcessingService::processText(QString text)
{
    if (!m_defaults.boolValue(QLatin1String(UserDefaultsKeys::stylesModuleEnabled)))
        co_return text;
    const std::optional<Mode> mode = co_await m_selection.effectiveMode();
    if (!mode)
        co_return text;
    co_return co_await processTextWithMode(std::move(text), *mode);
}

QCoro::Task<QString> ModeProcessingService::processTextWithMode(QString text, Mode mode)
{
    if (mode.prompt.isEmpty())
        co_return text;
    QString failure;
    try {
        // `text` is passed as a copy, not moved, so the original stays available for the fallback
        // below. A co_await is not allowed inside a catch handler, so the handler only records the
        // message and the logging happens after it.
        co_return co_await rewriteText(text, mode);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    qCWarning(lcProcessing).noquote() << "Failed to process text with mode" << mode.name + QStringLiteral(":") << failure;
    co_return text;
}

QCoro::Task<QString> ModeProcessingService::rewriteText(QString text, Mode mode)
{
    const TasksAPI::TextEdit edit = co_await m_edits.editText(std::move(text), instructionFor(mode.prompt));
    co_return edit.text;
}
