/*
 * Builds a large, fixed-shape user home for the application to start in. fill() takes one
 * timestamp, opens the user defaults, runs every database insert through fillDatabase in a single
 * transaction callback, then writes the dictionary and replacement lists into the defaults and
 * saves the meetings through the meeting library. Every text comes from words() and sentence(),
 * which depend only on their seed, so texts repeat from fill to fill while ids come from
 * UuidText::make. A failed insert makes fillDatabase and fill return false, and then nothing after
 * the database is written.
 */
#pragma once

// The home of someone who has used Quillvoice every day for over a year: 10,000 dictations over
// 400 days with their day counters, 300 notes in 7 lists, 500 tasks in 6 lists, 51 styles, 200
// dictionary words, 200 replacements and 300 meetings, one of them with 2,500 passages. Written
// before the application starts, straight into its database (in one transaction), its user
// defaults and its meetings folder. Texts differ in length from a few words to several lines, and
// some names are long, as real ones are.
#include "meeting/model/MeetingLibrary.h"
#include "modes/ModeDatabase.h"
#include "names/UserDefaultsKeys.h"
#include "platform/AppPaths.h"
#include "platform/EpochSeconds.h"
#include "platform/IsoDate.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/DictionaryWord.h"
#include "storage/SqlStatement.h"
#include "storage/TranscriptionSource.h"
#include "storage/VocabularyReplacement.h"
#include "tasks/TaskStatus.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace largehome {

inline constexpr int historyEntries = 10'000;
inline constexpr int historyDays = 400;
inline constexpr int noteLists = 7;
inline constexpr int notes = 300;
inline constexpr int taskLists = 6;
inline constexpr int tasks = 500;
inline constexpr int styles = 51;
inline constexpr int dictionaryWords = 200;
inline constexpr int replacements = 200;
inline constexpr int meetings = 300;
inline constexpr int longMeetingPassages = 2'500;

// `count` words (at least one) picked by `seed`; one word in thirteen is a long compound.
inline QString words(int seed, int count)
{
    static const char* const pool[] = {"meeting", "deploy", "the", "quarterly", "report", "tomorrow", "numbers", "customer",
                                       "review", "draft", "send", "budget", "call", "notes", "design", "release",
                                       "onboarding", "procurement", "Kubernetes", "spreadsheet", "invoice", "Wednesday"};
    constexpr int poolSize = sizeof(pool) / sizeof(pool[0]);
    QString text;
    for (int w = 0; w < std::max(1, count); ++w) {
        if (w)
            text += QLatin1Char(' ');
        // A pick of -1 stands for the long compound. For seed 1, word 0: (7 + 0) % 13 is 7, so the
        // pick is 5 % 22 = 5, "tomorrow"; word 1: 10 % 13 is not 0, so the pick is 16 % 22 = 16,
        // "onboarding". Seed 0 starts with the compound.
        const int pick = (seed * 7 + w * 3) % 13 == 0 ? -1 : (seed * 5 + w * 11) % poolSize;
        text += pick < 0 ? QStringLiteral("interdepartmental-synchronisation") : QLatin1String(pool[pick]);
    }
    return text;
}

// Takes between fewest and most words, then capitalises the first letter and adds a full stop;
// most must not be below fewest. For example, sentence(1, 4, 120) takes 4 + 37 % 117 = 41 words. A
// fewest of 0 still gives one word, because words() never returns an empty text, so text[0] always
// exists.
inline QString sentence(int seed, int fewest, int most)
{
    QString text = words(seed, fewest + (seed * 37) % (most - fewest + 1));
    text[0] = text.at(0).toUpper();
    return text + QLatin1Char('.');
}

// Everything is written inside one database.transaction callback; any failed exec returns false
// from it at once, and fill passes that on.
inline bool fillDatabase(DatabaseManager& database, UserDefaults& defaults, const QDateTime& now)
{
    return database.transaction([&] {
        // One statement for every row, as the history store's own insert writes them.
        SqlStatement dictation(database.db(), "INSERT INTO local_transcriptions (id, text, audio_file_url, duration, language, "
                                              "model_used, created_at, updated_at, enhancement_prompt, enhanced_text, "
                                              "application_context, website_context, tags, is_favorite, source) "
                                              "VALUES (?, ?, NULL, ?, 'en', ?, ?, ?, NULL, ?, ?, NULL, '[]', ?, ?)");
        // Spreads the 10,000 dictations evenly over 400 days: 34,560,000 seconds in all, 3,456
        // seconds between entries. Entry 0 is one minute old and entry 9,999 is nearly 400 days
        // old. The multiplication comes before the division so the integer steps stay exact.
        const qint64 span = qint64(historyDays) * 24 * 3600;
        const QString source = transcriptionSourceRawValue(TranscriptionSource::local);
        for (int i = 0; i < historyEntries; ++i) {
            const QString created = IsoDate::format(now.addSecs(-span * i / historyEntries - 60));
            dictation.bindText(1, UuidText::upper(UuidText::make()));
            dictation.bindText(2, sentence(i, 4, 120));
            // Durations run from 3 to 92 seconds.
            dictation.bindDouble(3, 3 + i % 90);
            dictation.bindText(4, QStringLiteral("parakeet-tdt-0.6b-v2"));
            dictation.bindText(5, created);
            dictation.bindText(6, created);
            // Every fourth dictation has an enhanced text.
            dictation.bindOptionalText(7, i % 4 == 0 ? std::optional<QString>(sentence(i + 1, 6, 60)) : std::nullopt);
            // Every third has an application context: odd indices get the editor, and even ones
            // (multiples of six) get the mail title with its dashes.
            dictation.bindOptionalText(8, i % 3 == 0 ? std::optional<QString>(i % 2 ? QStringLiteral("Text Editor")
                                                                                    : QStringLiteral("Mail — Inbox — work account"))
                                                     : std::nullopt);
            // 589 of the 10,000 are favourites (indices 0, 17, …, 9996).
            dictation.bindInt64(9, i % 17 == 0 ? 1 : 0);
            dictation.bindText(10, source);
            if (!dictation.exec())
                return false;
            // Resets the statement after each row so the same prepared statement can take the next
            // row's bindings.
            dictation.reset();
        }
        // The day counters those dictations left.
        SqlStatement day(database.db(), "INSERT OR REPLACE INTO daily_activity (date, word_count, time_saved_seconds, "
                                        "transcriptions_count, recording_time_seconds, created_at, updated_at) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (int d = 0; d < historyDays; ++d) {
            const QString date = now.addDays(-d).toString(QStringLiteral("yyyy-MM-dd"));
            day.bindText(1, date);
            day.bindInt64(2, 400 + (d * 97) % 3000);
            day.bindInt64(3, 300 + (d * 31) % 2000);
            // 10,000 / 400 gives 25 dictations a day, the same for every day.
            day.bindInt64(4, historyEntries / historyDays);
            day.bindInt64(5, 120 + (d * 13) % 900);
            day.bindText(6, date);
            day.bindText(7, date);
            if (!day.exec())
                return false;
            day.reset();
        }

        // The generated list ids are kept so the notes below can refer to them.
        QList<QString> noteListIds;
        SqlStatement noteList(database.db(), "INSERT INTO note_lists (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)");
        for (int l = 0; l < noteLists; ++l) {
            noteListIds << UuidText::upper(UuidText::make());
            noteList.bindText(1, noteListIds.last());
            noteList.bindText(2, l == 0 ? QStringLiteral("Client follow-ups and procurement reminders") : words(l, 1 + l % 3));
            // Note lists store their times as epoch-second doubles, while task lists below store
            // formatted text.
            noteList.bindDouble(3, EpochSeconds::fromDate(now.addDays(-l)));
            noteList.bindDouble(4, EpochSeconds::fromDate(now.addDays(-l)));
            if (!noteList.exec())
                return false;
            noteList.reset();
        }
        SqlStatement note(database.db(), "INSERT INTO notes (id, list_id, voice_key, description, note_text, category, is_bookmarked, "
                                         "created_at, updated_at, sort_order, uses) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
        for (int n = 0; n < notes; ++n) {
            note.bindText(1, UuidText::upper(UuidText::make()));
            // Most notes in the first list, the page's active one.
            note.bindText(2, noteListIds.at(n % 2 ? 0 : n % noteLists));
            note.bindText(3, words(n, 1 + n % 4));
            note.bindText(4, sentence(n + 3, 2, 14));
            note.bindText(5, sentence(n, 5, 160));
            note.bindText(6, n % 3 ? QStringLiteral("General") : QStringLiteral("Procurement and vendor management"));
            note.bindInt64(7, n % 11 == 0 ? 1 : 0);
            note.bindDouble(8, EpochSeconds::fromDate(now.addSecs(-3600 * n)));
            note.bindDouble(9, EpochSeconds::fromDate(now.addSecs(-3600 * n)));
            // The sort order follows the insertion index, so the newest note (n = 0) sorts first.
            note.bindInt64(10, n);
            if (!note.exec())
                return false;
            note.reset();
        }

        const QString taskDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        QList<QString> taskListIds;
        SqlStatement taskList(database.db(), "INSERT INTO task_lists (id, name, created_at, updated_at) VALUES (?, ?, ?, ?)");
        for (int l = 0; l < taskLists; ++l) {
            taskListIds << UuidText::upper(UuidText::make());
            taskList.bindText(1, taskListIds.last());
            taskList.bindText(2, l == 0 ? QStringLiteral("Office move and the interdepartmental-synchronisation") : words(l + 2, 1 + l % 3));
            taskList.bindText(3, now.addDays(-l).toString(taskDateFormat));
            taskList.bindText(4, now.addDays(-l).toString(taskDateFormat));
            if (!taskList.exec())
                return false;
            taskList.reset();
        }
        SqlStatement task(database.db(), "INSERT INTO tasks (id, list_id, title, description, status, is_bookmarked, sort_order, "
                                         "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const TaskStatus statuses[] = {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done};
        for (int t = 0; t < tasks; ++t) {
            task.bindText(1, UuidText::upper(UuidText::make()));
            // The same split as the notes: odd tasks plus the 84 multiples of six give list 0 334
            // of the 500 tasks.
            task.bindText(2, taskListIds.at(t % 2 ? 0 : t % taskLists));
            task.bindText(3, sentence(t, 2, 30));
            // With a fewest of 0 the description still has at least one word.
            task.bindText(4, sentence(t + 5, 0, 40));
            // Statuses cycle through to-do, in progress and done by index.
            task.bindText(5, TaskStatuses::rawValue(statuses[t % 3]));
            task.bindInt64(6, t % 9 == 0 ? 1 : 0);
            task.bindInt64(7, t);
            task.bindText(8, now.addSecs(-600 * t).toString(taskDateFormat));
            task.bindText(9, now.addSecs(-600 * t).toString(taskDateFormat));
            if (!task.exec())
                return false;
            task.reset();
        }

        // Styles go through ModeDatabase with the same database and defaults, inside the same
        // transaction, rather than through raw SQL; each is saved with its index.
        ModeDatabase modes(database, defaults);
        for (int s = 0; s < styles; ++s) {
            Mode mode;
            mode.id = UuidText::make();
            // Every tenth name is long, 6 of the 51. Every fourth style is tied to the two apps,
            // and every fifth gets a two-word voice trigger.
            mode.name = s % 10 == 0 ? QStringLiteral("Formal client correspondence for procurement %1").arg(s) : words(s, 1 + s % 3);
            mode.prompt = sentence(s, 8, 80);
            if (s % 4 == 0)
                mode.apps = {QStringLiteral("Mail"), QStringLiteral("Text Editor")};
            if (s % 5 == 0)
                mode.voiceTrigger = words(s + 1, 2);
            if (!modes.saveMode(mode, s))
                return false;
        }
        return true;
    });
}

// Dictionary words and replacements live in the user defaults as encoded data, not in the
// database; sync writes them out.
inline void fillWordLists(UserDefaults& defaults)
{
    QList<DictionaryWord> entries;
    for (int w = 0; w < dictionaryWords; ++w)
        entries.append({UuidText::make(), w % 9 == 0 ? QStringLiteral("Interdepartmental-Synchronisation-%1").arg(w)
                                                     : largehome::words(w, 1 + w % 2)});
    defaults.setData(QLatin1String(UserDefaultsKeys::localDictionaryWords), DictionaryWord::encodeList(entries));
    QList<VocabularyReplacement> rules;
    for (int r = 0; r < replacements; ++r)
        rules.append({UuidText::make(), largehome::words(r, 1 + r % 4), sentence(r + 1, 1, r % 7 == 0 ? 24 : 6)});
    defaults.setData(QLatin1String(UserDefaultsKeys::localVocabularyReplacements), VocabularyReplacement::encodeList(rules));
    defaults.sync();
}

// Meetings are saved one by one into the library's default root directory; only meeting 0 gets a
// transcript.
inline void fillMeetings(const QDateTime& now)
{
    MeetingLibrary library(MeetingLibrary::defaultRootDirectory());
    for (int m = 0; m < meetings; ++m) {
        MeetingSession meeting = MeetingSession::newDraft();
        meeting.title = m % 6 == 0 ? QStringLiteral("Quarterly procurement review with the operations and finance teams %1").arg(m)
                                   : sentence(m, 1, 6);
        meeting.company = m % 4 ? QStringLiteral("Acme Industrial Holdings International") : QString();
        // Meetings are 29 hours apart, so the 300 of them span about 361 days.
        meeting.createdAt = now.addSecs(-3600 * 29 * m);
        // Durations run from 5 to 124 minutes.
        meeting.durationSeconds = 60 * (5 + m % 120);
        meeting.status = QStringLiteral("Completed");
        if (m == 0) {
            for (int p = 0; p < longMeetingPassages; ++p) {
                MeetingTranscriptSegment passage;
                // Every third passage has no speaker; the others name speakers 1 to 4, so passage
                // 1 is "Speaker 2".
                passage.speaker = p % 3 ? QStringLiteral("Speaker %1").arg(1 + p % 4) : QString();
                passage.text = sentence(p, 3, 90);
                // Passages start 2.9 seconds apart and last 2.8 seconds, leaving a 0.1-second gap;
                // the last one ends at 7,249.9 seconds.
                passage.startTime = p * 2.9;
                passage.endTime = p * 2.9 + 2.8;
                meeting.transcript.append(passage);
            }
        }
        library.save(meeting);
    }
}

// Fills the home the application is about to start in.
inline bool fill()
{
    // One timestamp serves every table, the defaults and the meetings, so all their dates agree.
    const QDateTime now = QDateTime::currentDateTime();
    UserDefaults defaults(AppPaths::userDefaultsFile());
    {
        // The database manager lives only in this scope and is destroyed before the word lists and
        // meetings are written; if the insert fails, fill returns before writing either of them.
        DatabaseManager database(AppPaths::dataFolder());
        if (!fillDatabase(database, defaults, now))
            return false;
    }
    fillWordLists(defaults);
    fillMeetings(now);
    return true;
}

} // namespace largehome
