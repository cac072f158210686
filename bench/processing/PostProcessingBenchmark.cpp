// The post-processing of one dictation without AI: the parser chain (filters, voice commands,
// note and task voice keys, tool stage, replacements), then the punctuation clean-up, filler
// removal and dictionary correction, as a dictation runs them. The dictation has 1,000 words; the
// dictionary 200 words and the replacement list 100 rules, some of which hit.
//
//   qv_processing_benchmark --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include "activity/ActivityManager.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "processing/DictionaryManager.h"
#include "processing/FillerWordRemoval.h"
#include "processing/OpenAIService.h"
#include "processing/ParserService.h"
#include "processing/PunctuationCleanup.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/DictionaryWord.h"
#include "storage/VocabularyReplacement.h"
#include "tasks/TasksManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// Ordinary spoken words mixed with fillers; the dictation is drawn from this list, and every tenth
// replacement rule begins with one of its words.
const char* const kCommonWords[] = {
    "the", "project", "team", "we", "should", "review", "meeting", "tomorrow", "and", "then", "send", "report", "to", "client",
    "about", "budget", "next", "quarter", "it", "is", "important", "that", "everyone", "reads", "notes", "before", "call", "because",
    "deadline", "moved", "Friday", "please", "check", "numbers", "in", "spreadsheet", "again", "thanks", "for", "patience", "our",
    "design", "changes", "need", "approval", "from", "legal", "so", "um", "basically", "you", "know", "like", "actually", "I", "mean",
};

// Answers a random lowercase word of `minimum` to `maximum` letters, both inclusive, because the
// upper bound of bounded(lo, hi) is exclusive: (4, 11) gives 4 to 11 letters.
QString pseudoWord(QRandomGenerator& random, int minimum, int maximum)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const int length = static_cast<int>(random.bounded(minimum, maximum + 1));
    QString word;
    for (int i = 0; i < length; ++i)
        word.append(letters[static_cast<int>(random.bounded(26))]);
    return word;
}

// Everything one dictation's post-processing touches, on a temporary database.
struct Fixture {
    QTemporaryDir folder;
    std::unique_ptr<DatabaseManager> database;
    DatabaseWorker worker;
    std::unique_ptr<UserDefaults> defaults;
    NotificationCenter center;
    std::unique_ptr<OpenAIService> chat;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<ActivityManager> activity;
    std::unique_ptr<TasksManager> tasks;
    std::unique_ptr<ParserService> parser;
    QString dictation;

    // Services are made in dependency order, each taking references to those built before it; as
    // unique_ptr members declared in that order, they are destroyed in reverse, so each dies
    // before what it refers to, and `folder` is removed last.
    Fixture()
    {
        database = std::make_unique<DatabaseManager>(folder.path());
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.ini")));
        chat = std::make_unique<OpenAIService>(*defaults, [](const QString&) { return std::nullopt; });
        notes = std::make_unique<NotesManager>(*database, worker, *defaults, center);
        activity = std::make_unique<ActivityManager>(*database, worker, *defaults, center, *notes);
        tasks = std::make_unique<TasksManager>(*database, worker, *defaults, center, *activity);
        parser = std::make_unique<ParserService>(*database, *defaults, center, *chat, *notes, *tasks, *activity);
        // Switched on so that postProcess runs the filler removal as well.
        defaults->setBool(QLatin1String(UserDefaultsKeys::cleanUpDictation), true);

        // A fixed seed gives every run the same dictionary, rules, voice keys and dictation, so
        // timings compare across runs.
        QRandomGenerator random(20260305);
        QList<DictionaryWord> words;
        // 200 capitalised words; every twentieth (i = 0, 20, …, 180, ten in all) gets a second
        // word, making a two-word entry.
        for (int i = 0; i < 200; ++i) {
            QString word = pseudoWord(random, 4, 11);
            word[0] = word[0].toUpper();
            if (i % 20 == 0)
                word += QStringLiteral(" ") + pseudoWord(random, 3, 6);
            words.append(DictionaryWord{UuidText::make(), word});
        }
        // Stored in the defaults, which correctDictionaryWords is handed on each call.
        defaults->setData(QLatin1String(UserDefaultsKeys::localDictionaryWords), DictionaryWord::encodeList(words));

        QList<VocabularyReplacement> rules;
        // Every tenth rule's input is a common word plus a pseudo word, e.g. i = 10 gives "send"
        // and 3 to 8 letters, so it can match the dictation's phrasing; the other ninety are lone
        // pseudo words.
        for (int i = 0; i < 100; ++i) {
            const QString input = i % 10 == 0 ? QString::fromUtf8(kCommonWords[i % std::size(kCommonWords)]) + QStringLiteral(" ") + pseudoWord(random, 3, 8)
                                              : pseudoWord(random, 5, 12);
            rules.append(VocabularyReplacement{UuidText::make(), input, pseudoWord(random, 3, 10)});
        }
        defaults->setData(QLatin1String(UserDefaultsKeys::localVocabularyReplacements), VocabularyReplacement::encodeList(rules));

        // A few voice-key notes and a task list, as a user keeps them.
        for (int i = 0; i < 10; ++i) {
            // Ten notes in the active list, each with a two-word voice key; the even ones are in
            // the "Substitute" category.
            NoteItem note;
            note.id = UuidText::make();
            note.listId = notes->getActiveList()->id;
            note.voiceKey = pseudoWord(random, 6, 10) + QStringLiteral(" ") + pseudoWord(random, 4, 8);
            note.noteText = QStringLiteral("Snippet %1").arg(i);
            note.category = i % 2 == 0 ? QStringLiteral("Substitute") : QStringLiteral("General");
            notes->createNote(note);
        }
        for (int i = 0; i < 10; ++i) {
            // Ten tasks in the active task list, ordered 1 to 10.
            TaskItem task;
            task.id = UuidText::make();
            task.title = QStringLiteral("Task %1").arg(i);
            task.listId = tasks->activeList()->id;
            task.sortOrder = i + 1;
            tasks->addTask(task);
        }

        // 1,000 words: ordinary speech with fillers and punctuation, dictionary words misspelt by
        // one letter, and replacement inputs.
        QStringList spoken;
        // Multiples of 37 (28 of them, starting at i = 0) take a dictionary word, and other
        // multiples of 53 (18 of them) take a rule's input; the two never meet below 1,000.
        for (int i = 0; i < 1000; ++i) {
            QString word;
            if (i % 37 == 0) {
                word = words[static_cast<int>(random.bounded(200))].word.toLower();
                // The middle letter becomes 'e': "harbor" becomes "hareor". A word already holding
                // 'e' there stays unchanged, and in a two-word entry such as "abcd efg" the middle
                // is the space, which joins the words.
                word[word.size() / 2] = QLatin1Char('e');
            } else if (i % 53 == 0) {
                word = rules[static_cast<int>(random.bounded(100))].input;
            } else {
                word = QString::fromUtf8(kCommonWords[random.bounded(static_cast<quint32>(std::size(kCommonWords)))]);
            }
            // A comma detached by a space, every thirteenth word, for the punctuation clean-up to
            // meet.
            if (i % 13 == 12)
                word += QStringLiteral(" ,");
            if (i % 17 == 16)
                word += QStringLiteral(".");
            spoken.append(word);
        }
        dictation = spoken.join(QLatin1Char(' '));
    }

    // QCoro::waitFor blocks until the parse task has produced its text, so a benchmark iteration
    // covers the whole asynchronous parse.
    QString parse() { return QCoro::waitFor(parser->parse(dictation)); }

    QString postProcess()
    {
        // Same order as a dictation: parse, punctuation, fillers (only while the setting is on),
        // then dictionary correction.
        QString text = cleanUpPunctuation(parse());
        if (defaults->boolValue(QLatin1String(UserDefaultsKeys::cleanUpDictation)))
            text = removeFillerWords(text);
        return DictionaryManager::correctDictionaryWords(text, *defaults);
    }
};

// One fixture shared by all four benchmarks and built at first use, inside RunSpecifiedBenchmarks,
// so the QCoreApplication already exists and setup is never inside a timed loop.
std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void WholePostProcessing(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.postProcess());
    // The fixed length of the dictation built by the constructor, reported alongside the time.
    state.counters["words"] = 1000;
}
BENCHMARK(WholePostProcessing)->Unit(benchmark::kMillisecond);

void ParserChainOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.parse());
}
BENCHMARK(ParserChainOnly)->Unit(benchmark::kMillisecond);

void DictionaryCorrectionOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(DictionaryManager::correctDictionaryWords(f.dictation, *f.defaults));
}
BENCHMARK(DictionaryCorrectionOnly)->Unit(benchmark::kMillisecond);

void CleanUpsOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    // Punctuation then fillers on the raw dictation, without parsing or dictionary correction.
    for (auto _ : state)
        benchmark::DoNotOptimize(removeFillerWords(cleanUpPunctuation(f.dictation)));
}
BENCHMARK(CleanUpsOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Keep the user's real data folder, defaults and log out of reach.
    QTemporaryDir home;
    // Set before QCoreApplication is built, so that paths resolved from the environment fall under
    // the temporary folder, which lives until main returns.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QCoreApplication application(argc, argv);

    // Initialize removes the flags it knows from argc and argv; anything left is reported and ends
    // the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the fixture while `application` and `home` still exist; left to static destruction,
    // it would be torn down after both are gone.
    g_fixture.reset();
    return 0;
}
