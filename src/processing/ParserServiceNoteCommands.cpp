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

const char* const kInsertNote =
    "    INSERT INTO notes (\n"
    "        id, list_id, voice_key, description, note_text,\n"
    "        category, is_bookmarked, created_at, updated_at, sort_order, uses\n"
    "    )\n"
    "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Only what the title request owns: a category, bookmark or text the user changed while the
// request ran stays as the user left it.
const char* const kUpdateNoteMetadata =
    "    UPDATE notes\n"
    "    SET voice_key = ?, description = ?, updated_at = ?\n"
    "    WHERE id = ?";

const char* const kSelectNotesOfList =
    "    SELECT id, voice_key, note_text, category, description\n"
    "    FROM notes\n"
    "    WHERE list_id = ?;";
const char* const kSelectAllNotes = "SELECT id, voice_key, note_text, category, description FROM notes;";

const QString kGeneralCategory = QStringLiteral("General");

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
    return runCreateCommand(createNotePhrases(), text, [this](const QString& content) { return createNote(content).has_value(); });
}

std::optional<QString> ParserService::processTalvoCopyCommand(const QString& text)
{
    const QString trimmed = text.trimmed();
    QStringList variants = copyNotePhrases();
    sortByLengthDescending(variants);
    const bool spoken = std::any_of(variants.cbegin(), variants.cend(), [&trimmed](const QString& variant) {
        const QRegularExpression pattern =
            TextPatterns::cached(QStringLiteral("^") + QRegularExpression::escape(variant.toLower()) + separatorPattern() + QStringLiteral("$"), true);
        return pattern.isValid() && pattern.match(trimmed).hasMatch();
    });
    if (!spoken)
        return std::nullopt;

    const QString selection = capturedSelectedText && !capturedSelectedText->isEmpty() ? *capturedSelectedText : QString();
    const QString content = stripCommasAtEnds(selection.trimmed()).trimmed();
    if (content.isEmpty())
        return std::nullopt;
    if (!createNote(content))
        return std::nullopt;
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
    note.voiceKey = content;
    note.description = QString();
    note.noteText = content;
    note.category = kGeneralCategory;
    note.isBookmarked = false;
    note.createdAt = m_clock();
    note.updatedAt = note.createdAt;
    note.sortOrder = 0;

    {
        DatabaseManager::Lock guard = m_database.lock();
        if (!m_database.db())
            return std::nullopt;
        SqlStatement insert(m_database.db(), kInsertNote);
        if (!insert.isValid())
            return std::nullopt;
        insert.bindText(1, UuidText::upper(note.id));
        insert.bindText(2, UuidText::upper(note.listId));
        insert.bindText(3, content);
        insert.bindText(4, QString());
        insert.bindText(5, content);
        insert.bindText(6, kGeneralCategory);
        insert.bindInt64(7, 0);
        insert.bindDouble(8, EpochSeconds::fromDate(note.createdAt));
        insert.bindDouble(9, EpochSeconds::fromDate(note.updatedAt));
        insert.bindInt64(10, 0);
        insert.bindInt64(11, 0);
        if (!insert.exec())
            return std::nullopt;
    }

    titleNoteLater(UuidText::upper(note.id), content);
    return note;
}

QCoro::Task<> ParserService::titleNoteLater(QString noteId, QString content)
{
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
        reply = co_await m_chat.chat(messages, std::nullopt, true);
    } catch (...) {
        co_return NoteMetadata{};
    }

    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    if (!document.isObject())
        co_return NoteMetadata{};
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            co_return NoteMetadata{};
    }
    NoteMetadata metadata;
    if (object.contains(QLatin1String("title")))
        metadata.title = object.value(QLatin1String("title")).toString();
    if (object.contains(QLatin1String("voiceKey")))
        metadata.voiceKey = object.value(QLatin1String("voiceKey")).toString();
    co_return metadata;
}

void ParserService::applyGeneratedNoteMetadata(const QString& noteId, const std::optional<QString>& title, const std::optional<QString>& voiceKey,
                                               const QString& content)
{
    {
        DatabaseManager::Lock guard = m_database.lock();
        if (m_database.db()) {
            SqlStatement update(m_database.db(), kUpdateNoteMetadata);
            if (update.isValid()) {
                update.bindText(1, voiceKey.value_or(content));
                update.bindText(2, title.value_or(QString()));
                update.bindDouble(3, EpochSeconds::fromDate(m_clock()));
                update.bindText(4, noteId);
                update.exec();
            }
        }
    }
    m_notifications.post(QLatin1String(NotificationNames::createNoteWithText), QVariant(),
                         QVariantMap{{QLatin1String(NotificationUserInfoKeys::noteText), content},
                                     {QLatin1String(NotificationUserInfoKeys::noteId), noteId}});
}

QString ParserService::processTalvoInsertNoteCommand(const QString& text)
{
    const std::optional<PhraseMatch> match = commandPhraseMatch(insertNotePhrases(), text);
    if (!match)
        return text;
    const QList<Note> notes = findNotes(text.mid(match->end).trimmed());
    if (notes.isEmpty())
        return text;

    // The first matching row wins, not the best match.
    const Note& note = notes.first();
    const QString head = text.left(match->start).trimmed();
    const QString result = head.isEmpty() ? note.noteText : head + QLatin1Char(' ') + note.noteText;
    countNoteUse(note.id);
    return result;
}

QList<ParserService::Note> ParserService::findNotes(const QString& spokenKey)
{
    if (!m_database.db())
        return {};
    QList<Note> rows;
    const std::optional<NotesList> active = m_notes.getActiveList();
    if (active && !active->id.isNull())
        rows = readNotes(kSelectNotesOfList, {UuidText::upper(active->id)}, kGeneralCategory);
    else
        rows = readNotes(kSelectAllNotes, {}, kGeneralCategory);

    QList<Note> matching;
    const NormalizedText normalized = normalizeForVoiceKeys(spokenKey);
    for (const Note& note : std::as_const(rows)) {
        if (!note.voiceKey.isEmpty() && voiceKeyMatches(note.voiceKey, normalized))
            matching.append(note);
    }
    return matching;
}
