// Tool commands ("talvo edit <instruction>" rewrites the captured selection) and the vocabulary
// replacements.
#include "processing/ParserService.h"

#include "platform/UserDefaults.h"
#include "processing/ChatRequestError.h"
#include "processing/OpenAIService.h"
#include "processing/ProviderError.h"
#include "processing/TextPatterns.h"
#include "names/UserDefaultsKeys.h"

namespace {

// The same id is the key in EnabledTools::flags, the entry in EnabledTools::enabled, and the value
// processToolCommand dispatches on.
const char* const kAIEditToolId = "ai_edit";
const QString kFence = QStringLiteral("```");

// A tool phrase counts only when this holds on both sides of it, so the phrase cannot be part of a
// longer word.
bool isBoundary(char32_t codePoint)
{
    return QChar::isSpace(codePoint) || TextPatterns::isPunctuation(codePoint);
}

} // namespace

// The setting is read on every call, so a toggle takes effect at the next dictation. flags always
// holds an entry for the AI-edit tool, true or false, while enabled holds it only when it is true.
ParserService::EnabledTools ParserService::enabledTools() const
{
    const bool aiEdit = m_defaults.boolValue(QLatin1String(UserDefaultsKeys::toolAiEditEnabled));
    EnabledTools tools;
    tools.flags.insert(QLatin1String(kAIEditToolId), aiEdit);
    if (aiEdit)
        tools.enabled.insert(QLatin1String(kAIEditToolId));
    return tools;
}

// When a phrase yields a query, the AI-edit result replaces the whole dictation. That result is
// either the edited text or an error message starting with "❌". Otherwise the text comes back
// unchanged.
QCoro::Task<QString> ParserService::processToolCommands(QString text)
{
    const EnabledTools tools = enabledTools();
    if (!tools.enabled.contains(QLatin1String(kAIEditToolId)))
        co_return text;
    for (const QString& phrase : aiEditPhrases()) {
        const std::optional<QString> result = co_await processToolCommand(text, QLatin1String(kAIEditToolId), phrase, tools.flags);
        if (result)
            co_return *result;
    }
    co_return text;
}

// Searches case-insensitively for the first bounded occurrence of the phrase and drops everything
// up to it. For example, in "Talvo edit make it shorter" the phrase is at 0, the next character,
// at 10, is a space, and the query is "make it shorter". In "talvo editor x" the 'o' after the
// phrase fails the boundary test.
std::optional<QString> ParserService::toolQuery(const QString& text, const QString& phrase)
{
    const QString lowerPhrase = phrase.toLower();
    if (text.isEmpty() || lowerPhrase.isEmpty())
        return std::nullopt;

    qsizetype from = 0;
    qsizetype end = -1;
    while (true) {
        const qsizetype at = text.indexOf(lowerPhrase, from, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        const qsizetype after = at + lowerPhrase.size();
        const bool startsWell = at == 0 || isBoundary(TextPatterns::codePointBefore(text, at));
        const bool endsWell = after >= text.size() || isBoundary(TextPatterns::codePointAt(text, after));
        if (startsWell && endsWell) {
            end = after;
            break;
        }
        // The search resumes one character later, so overlapping occurrences are tried too.
        from = at + 1;
    }

    QString query = text.mid(end).trimmed();
    for (const QString& leadIn : toolLeadInWords()) {
        const QString lowerQuery = query.toLower();
        // A query that is only a lead-in word becomes empty. For example, "talvo edit please"
        // leaves "please", which is stripped to "", and the result is nullopt.
        if (lowerQuery == leadIn || lowerQuery.startsWith(leadIn + QLatin1Char(' ')))
            query = query.mid(leadIn.size()).trimmed();
    }
    if (query.isEmpty())
        return std::nullopt;
    return query;
}

// The voiceKey argument is the spoken phrase. nullopt means "no query here", and it lets
// processToolCommands go on to the next phrase.
QCoro::Task<std::optional<QString>> ParserService::processToolCommand(QString text, QString toolId, QString voiceKey, QMap<QString, bool> settings)
{
    Q_UNUSED(settings);
    const std::optional<QString> query = toolQuery(text, voiceKey);
    if (!query)
        co_return std::nullopt;
    if (toolId == QLatin1String(kAIEditToolId))
        co_return co_await processAIEditCommand(*query);
    co_return std::nullopt;
}

// With no captured selection, the user gets an instruction message in place of the edited text.
QCoro::Task<QString> ParserService::processAIEditCommand(QString instruction)
{
    if (!capturedSelectedText || capturedSelectedText->isEmpty())
        co_return QStringLiteral("❌ AI Edit: Please select the text you want to edit first, then use the voice command");
    co_return co_await runAIEditRequest(*capturedSelectedText, instruction);
}

// Removes an opening fence line with an optional language tag and a closing fence at the end.
// Then, if the rest still starts and ends with ```, it strips three characters on each side. For
// example, "```cpp\nint a;\n```" becomes "int a;\n```" and then "int a;".
QString ParserService::stripCodeFences(const QString& reply)
{
    static const QRegularExpression opening = TextPatterns::compile(QStringLiteral("^```[a-zA-Z]*\\n"));
    static const QRegularExpression closing = TextPatterns::compile(QStringLiteral("\\n```$"));
    QString result = reply;
    const QRegularExpressionMatch open = opening.match(result);
    if (open.hasMatch())
        result.remove(open.capturedStart(), open.capturedLength());
    const QRegularExpressionMatch close = closing.match(result);
    if (close.hasMatch())
        result.remove(close.capturedStart(), close.capturedLength());
    if (result.startsWith(kFence) && result.endsWith(kFence))
        result = result.size() <= 2 * kFence.size() ? QString() : result.mid(kFence.size(), result.size() - 2 * kFence.size());
    return result;
}

QCoro::Task<QString> ParserService::runAIEditRequest(QString selectedText, QString instruction)
{
    // The instruction and the selected text travel in one user message, separated by a blank line.
    const QList<ChatMessage> messages{
        makeChatMessage(QStringLiteral("system"), aiEditSystemPrompt()),
        makeChatMessage(QStringLiteral("user"), QStringLiteral("Instruction: ") + instruction + QStringLiteral("\n\nText: ") + selectedText),
    };
    m_defaults.setString(QLatin1String(UserDefaultsKeys::quillvoicePreferredLlmProvider), QStringLiteral("openai"));
    try {
        const QString reply = co_await m_chat.chat(messages);
        co_return stripCodeFences(reply);
    } catch (const ProviderError& error) {
        const bool missingKey = (error.kind() == ProviderError::Kind::apiError && error.statusCode() == 401)
            || error.kind() == ProviderError::Kind::unauthorized || error.kind() == ProviderError::Kind::missingAPIKey;
        if (missingKey)
            co_return QStringLiteral("❌ AI Edit: Missing API key. Add your OpenAI key in Settings → AI Assistant.");
        co_return QStringLiteral("❌ AI Edit: ") + error.errorDescription();
    } catch (const ChatRequestError& error) {
        co_return QStringLiteral("❌ AI Edit failed: ") + error.localizedDescription();
    } catch (const std::exception& error) {
        co_return QStringLiteral("❌ AI Edit failed: ") + QString::fromUtf8(error.what());
    }
}

// The rules are read from settings on every call. Missing or undecodable data leaves the text
// unchanged.
QString ParserService::applyVocabularyReplacements(const QString& text) const
{
    const QByteArray data = m_defaults.dataValue(QLatin1String(UserDefaultsKeys::localVocabularyReplacements));
    if (data.isEmpty())
        return text;
    std::optional<QList<VocabularyReplacement>> rules = VocabularyReplacement::decodeList(data);
    if (!rules)
        return text;
    return applyVocabularyReplacements(text, std::move(*rules));
}

// Rules run longest input first, so a long input is replaced before a shorter input inside it. For
// example, "new york city" is replaced before "new york". Each rule replaces every
// case-insensitive occurrence, and later rules see what earlier ones wrote. Inputs and
// replacements are trimmed, and blank inputs are skipped.
QString ParserService::applyVocabularyReplacements(const QString& text, QList<VocabularyReplacement> rules)
{
    sortByLengthDescending(rules);
    QString result = text;
    // While the text is plain ASCII, a rule whose input is not in its lower-case form cannot
    // match, and that look-up is much cheaper than a case-insensitive search.
    const auto isAscii = [](const QString& value) {
        return std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    bool asciiText = isAscii(result);
    QString lowerText = asciiText ? TextPatterns::lowerCased(result) : QString();
    for (const VocabularyReplacement& rule : std::as_const(rules)) {
        const QString input = rule.input.trimmed();
        if (input.isEmpty())
            continue;
        if (asciiText && isAscii(input) && !lowerText.contains(TextPatterns::lowerCased(input)))
            continue;
        const QString before = result;
        result.replace(input, rule.replacement.trimmed(), Qt::CaseInsensitive);
        // The ASCII flag and the lower-case copy are refreshed only after a change, because a
        // replacement may bring in non-ASCII characters or new matches.
        if (result != before) {
            asciiText = isAscii(result);
            lowerText = asciiText ? TextPatterns::lowerCased(result) : QString();
        }
    }
    return result;
}
