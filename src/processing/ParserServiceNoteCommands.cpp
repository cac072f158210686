// Wake-word note commands: "talvo create note <text>", "talvo copy note" (the captured selection)
// and "talvo insert note <voice key>", and the AI title of a note made by voice.
#include "processing/ParserService.h"

#include "notes/NotesManager.h"
#include "platform/EpochSeconds.h"
#include "platform/NotificationCenter.h"
#include "platform/UuidText.h"
#include "processing/OpenAIService.h"
#include "processing/TextPatterns.h"
#include "names/NotificationNames.h"
#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

// The category every voice-made note gets, and the one readNotes reports for rows stored without a
// category.
const QString kGeneralCategory = QStringLiteral("General");

// Removes only commas, and only at the two ends: ",,a,b," becomes "a,b".
QString stripCommasAtEnds(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == u',')
        ++start;
    while (end > start && text[end - 1] == u',')
        --end;
    return text.mid(start, end - start);
}

} // namespace

std::optional<QString> ParserService::processTalvoCreateNoteCommand(const QString& text)
{
    // The make step succeeds only when an active list exists and the insert works;
    // runCreateCommand answers "" only in that case.
    return runCreateCommand(createNotePhrases(), text, [this](const QString& content) { return createNote(content).has_value(); });
}

std::optional<QString> ParserService::processTalvoCopyCommand(const QString& text)
{
    const QString trimmed = text.trimmed();
    QStringList variants = copyNotePhrases();
    sortByLengthDescending(variants);
    // Only a whole text that is a copy phrase, optionally followed by separators, counts; any
    // words after the phrase make it ordinary dictation. Variants are tried longest first, in
    // their lower-cased form.
    const bool spoken = std::any_of(variants.cbegin(), variants.cend(), [&trimmed](const QString& variant) {
        const QRegularExpression pattern =
            TextPatterns::cached(QStringLiteral("^") + QRegularExpression::escape(variant.toLower()) + separatorPattern() + QStringLiteral("$"), true);
        return pattern.isValid() && pattern.match(trimmed).hasMatch();
    });
    if (!spoken)
        return std::nullopt;

    // A missing capture and an empty one both mean there is no selection.
    const QString selection = capturedSelectedText && !capturedSelectedText->isEmpty() ? *capturedSelectedText : QString();
    // Trims, strips end commas, then trims again, so " ,note text, " becomes "note text".
    const QString content = stripCommasAtEnds(selection.trimmed()).trimmed();
    // With nothing to save, or after a failed insert, the spoken phrase falls through to the later
    // stages as ordinary text.
    if (content.isEmpty())
        return std::nullopt;
    if (!createNote(content))
        return std::nullopt;
    // The selection is cleared only after a note was made from it.
    capturedSelectedText.reset();
    return QString();
}

std::optional<NoteItem> ParserService::createNote(const QString& content)
{
    const std::optional<NotesList> active = m_notes.getActiveList();
    if (!active)
        return std::nullopt;

    NoteItem note;
    note.id = UuidText::make();
    note.listId = active->id;
    // The whole content serves as the voice key until a generated key replaces it.
    note.voiceKey = content;
    note.description = QString();
    note.noteText = content;
    note.category = kGeneralCategory;
    note.isBookmarked = false;
    note.createdAt = m_clock();
    note.updatedAt = note.createdAt;
    note.sortOrder = 0;

    if (!m_notes.insertNote(note))
        return std::nullopt;

    // Starts the AI titling without awaiting it, so the note is returned at once and its metadata
    // arrives after the parse. The id is passed upper-cased.
    titleNoteLater(UuidText::upper(note.id), content);
    return note;
}

QCoro::Task<> ParserService::titleNoteLater(QString noteId, QString content)
{
    // The parser may be destroyed while the chat request is pending; this guard skips applying the
    // result in that case.
    QPointer<ParserService> self(this);
    const NoteMetadata metadata = co_await generateNoteMetadata(content);
    if (self)
        self->applyGeneratedNoteMetadata(noteId, metadata.title, metadata.voiceKey, content);
}

QCoro::Task<ParserService::NoteMetadata> ParserService::generateNoteMetadata(QString content)
{
    const QList<ChatMessage> messages{
        makeChatMessage(QStringLiteral("system"), noteMetadataSystemPrompt()),
        makeChatMessage(QStringLiteral("user"), content),
    };
    QString reply;
    try {
        // JSON mode is requested. Any thrown error yields empty metadata, which is still applied
        // afterwards.
        reply = co_await m_chat.chat(messages, std::nullopt, true);
    } catch (...) {
        co_return NoteMetadata{};
    }

    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    if (!document.isObject())
        co_return NoteMetadata{};
    const QJsonObject object = document.object();
    // A single non-string value rejects the whole object: {"title":"Groceries","voiceKey":5} gives
    // neither field.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            co_return NoteMetadata{};
    }
    NoteMetadata metadata;
    // Missing keys stay absent; a key that is present keeps its string, even an empty one.
    if (object.contains(QLatin1String("title")))
        metadata.title = object.value(QLatin1String("title")).toString();
    if (object.contains(QLatin1String("voiceKey")))
        metadata.voiceKey = object.value(QLatin1String("voiceKey")).toString();
    co_return metadata;
}

void ParserService::applyGeneratedNoteMetadata(const QString& noteId, const std::optional<QString>& title, const std::optional<QString>& voiceKey,
                                               const QString& content)
{
    // An absent voice key falls back to the content, and an absent title to an empty string. The
    // notification is posted even when nothing was generated.
    m_notes.updateGeneratedMetadata(noteId, voiceKey.value_or(content), title.value_or(QString()), m_clock());
    m_notifications.post(QLatin1String(NotificationNames::createNoteWithText), QVariant(),
                         QVariantMap{{QLatin1String(NotificationUserInfoKeys::noteText), content},
                                     {QLatin1String(NotificationUserInfoKeys::noteId), noteId}});
}

QString ParserService::processTalvoInsertNoteCommand(const QString& text)
{
    // Without an insert phrase the text is returned untouched.
    const std::optional<PhraseMatch> match = commandPhraseMatch(insertNotePhrases(), text);
    if (!match)
        return text;
    // Everything after the phrase and its separators is taken as the spoken key, so no text after
    // the key survives.
    const QList<Note> notes = findNotes(text.mid(match->end).trimmed());
    if (notes.isEmpty())
        return text;

    // The first matching row wins, not the best match.
    const Note& note = notes.first();
    const QString head = text.left(match->start).trimmed();
    // Text before the phrase is kept and joined with one space: "please talvo insert note
    // greeting" becomes "please" followed by the matching note's text.
    const QString result = head.isEmpty() ? note.noteText : head + QLatin1Char(' ') + note.noteText;
    // Each insertion counts as one use of the note.
    countNoteUse(note.id);
    return result;
}

QList<ParserService::Note> ParserService::findNotes(const QString& spokenKey)
{
    // Without a database connection there are no candidates, so the insert command leaves the text
    // as it was.
    if (!m_database.db())
        return {};
    QList<Note> rows;
    const std::optional<NotesList> active = m_notes.getActiveList();
    // An active list with a non-null id limits the search to its notes; otherwise a null id reads
    // the notes of every list.
    if (active && !active->id.isNull())
        rows = readNotes(active->id, std::nullopt, kGeneralCategory);
    else
        rows = readNotes(QUuid(), std::nullopt, kGeneralCategory);

    QList<Note> matching;
    // The spoken key is normalised once and then compared with each row's key; rows with empty
    // keys never match.
    const NormalizedText normalized = normalizeForVoiceKeys(spokenKey);
    for (const Note& note : std::as_const(rows)) {
        if (!note.voiceKey.isEmpty() && voiceKeyMatches(note.voiceKey, normalized))
            matching.append(note);
    }
    return matching;
}
