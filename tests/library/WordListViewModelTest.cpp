// The Dictionary and Replacements pages' lists over a real settings file: the exact bytes the
// dictation reads, one notification per write, trimming and search, an unreadable stored list
// kept aside, and two open pages that keep each other's entries.
#include "library/DictionaryViewModel.h"
#include "library/StoredRecordList.h"
#include "library/VocabularyReplacementsViewModel.h"
#include "processing/DictionaryManager.h"

#include "LogCapture.h"
#include "StoreEnvironment.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// The settings keys under which the dictionary words and the replacement rules are stored.
const QString kWords = QString::fromLatin1(UserDefaultsKeys::localDictionaryWords);
const QString kRules = QString::fromLatin1(UserDefaultsKeys::localVocabularyReplacements);

// The stored bytes with every id replaced by "ID", after checking that each is upper-case.
QString withoutIds(const QByteArray& bytes)
{
    // Only upper-case hyphenated ids match, so a lower-case or malformed id stays in the text and
    // the comparison fails.
    static const QRegularExpression id(QStringLiteral("\"id\":\"([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})\""));
    return QString::fromUtf8(bytes).replace(id, QStringLiteral("\"id\":\"ID\""));
}

class WordListTest : public ::testing::Test {
protected:
    // Counts how many times the named notification has been posted since the environment was
    // built.
    int posted(const char* name) { return env.postedNames().count(QString::fromLatin1(name)); }

    testsupport::StoreEnvironment env;
};

QStringList words(const QList<DictionaryWord>& list)
{
    QStringList result;
    for (const DictionaryWord& entry : list)
        result.append(entry.word);
    return result;
}

QStringList inputs(const QList<VocabularyReplacement>& list)
{
    QStringList result;
    for (const VocabularyReplacement& rule : list)
        result.append(rule.input + QStringLiteral("→") + rule.replacement);
    return result;
}

TEST_F(WordListTest, DictionaryAddsTrimmedWordsAndStoresTheExactList)
{
    DictionaryViewModel model(env.defaults, env.notifications, env.time.clock());
    EXPECT_EQ(model.listState(), DictionaryViewModel::ListState::empty);

    struct Case {
        QString typed;
        bool added;
    };
    const Case cases[] = {
        {QStringLiteral("  Kubernetes "), true},
        {QStringLiteral(" \t\n "), false},
        {QStringLiteral("kubernetes"), true},
        {QStringLiteral("New York"), true},
    };
    int writes = 0;
    // For each typed text, check canAdd; a successful add clears the input and posts exactly one
    // dictionaryChanged, while a blank input is kept as typed and posts nothing.
    for (const Case& c : cases) {
        model.setInput(c.typed);
        EXPECT_EQ(model.canAdd(), c.added) << qPrintable(c.typed);
        model.addEntry();
        writes += c.added ? 1 : 0;
        EXPECT_EQ(model.input(), c.added ? QString() : c.typed);
        EXPECT_EQ(posted(NotificationNames::dictionaryChanged), writes);
    }
    // Words differing only in case are both kept, in the order they were added.
    EXPECT_EQ(words(model.entries()), (QStringList{"Kubernetes", "kubernetes", "New York"}));
    // The settings file itself holds the compact JSON bytes the dictation reads.
    env.defaults.sync();
    // A fresh reader on the synced file shows the bytes reached disk, not just the in-memory
    // settings.
    const UserDefaults reread(env.defaults.filePath());
    EXPECT_EQ(withoutIds(reread.dataValue(kWords)),
              R"([{"id":"ID","word":"Kubernetes"},{"id":"ID","word":"kubernetes"},{"id":"ID","word":"New York"}])");

    // Deleting removes only that id; deleting the rest leaves "[]".
    const QList<DictionaryWord> entries = model.entries();
    // The ids are taken from a copy first because each delete changes model.entries().
    model.deleteEntry(entries.at(0).id);
    EXPECT_EQ(words(model.entries()), (QStringList{"kubernetes", "New York"}));
    model.deleteEntry(entries.at(1).id);
    model.deleteEntry(entries.at(2).id);
    // The empty list is still written as "[]" and not removed.
    EXPECT_EQ(env.defaults.dataValue(kWords), "[]");
    EXPECT_EQ(posted(NotificationNames::dictionaryChanged), writes + 3);
    EXPECT_EQ(model.listState(), DictionaryViewModel::ListState::empty);
}

TEST_F(WordListTest, DictionarySearchIgnoresCaseButNotSpaces)
{
    DictionaryViewModel model(env.defaults, env.notifications, env.time.clock());
    // Three words are added so the searches below can match zero, one, two or all of them.
    for (const char* word : {"Kubernetes", "Grafana", "Kube proxy"}) {
        model.setInput(QString::fromLatin1(word));
        model.addEntry();
    }
    // A search that only differs in case matches, but a trailing space is kept, so "kube " matches
    // only "Kube proxy"; the count text has no singular form.
    const struct {
        QString search;
        QStringList shown;
        QString count;
    } cases[] = {
        {QString(), {"Kubernetes", "Grafana", "Kube proxy"}, "3 words"},
        {QStringLiteral("KUBE"), {"Kubernetes", "Kube proxy"}, "2 words"},
        {QStringLiteral("kube "), {"Kube proxy"}, "1 words"},
        {QStringLiteral("zzz"), {}, "0 words"},
    };
    for (const auto& c : cases) {
        model.setSearchText(c.search);
        EXPECT_EQ(words(model.filteredEntries()), c.shown) << qPrintable(c.search);
        EXPECT_EQ(model.countText(), c.count);
    }
    EXPECT_EQ(model.listState(), DictionaryViewModel::ListState::noMatch);
}

TEST_F(WordListTest, ReplacementsAddTrimmedRulesAndSearchBothTexts)
{
    VocabularyReplacementsViewModel model(env.defaults, env.notifications, env.time.clock());
    // Spaces only enable "Add" (the text as typed) but add nothing.
    model.setInput(QStringLiteral("   "));
    EXPECT_TRUE(model.canAdd());
    model.addEntry();
    EXPECT_EQ(model.input(), "   ");
    EXPECT_FALSE(env.defaults.hasStoredValue(kRules));
    EXPECT_EQ(posted(NotificationNames::snippetsChanged), 0);

    const struct {
        const char* input;
        const char* replacement;
    } rules[] = {{" dash dash ", " --"}, {"Dash dash", "  "}, {"addr", "1 Main Street"}};
    for (const auto& rule : rules) {
        model.setInput(QString::fromUtf8(rule.input));
        model.setReplacement(QString::fromUtf8(rule.replacement));
        model.addEntry();
        // After each add, both fields are cleared.
        EXPECT_EQ(model.input(), "");
        EXPECT_EQ(model.replacement(), "");
    }
    EXPECT_EQ(posted(NotificationNames::snippetsChanged), 3);
    EXPECT_EQ(withoutIds(env.defaults.dataValue(kRules)),
              R"([{"id":"ID","input":"dash dash","replacement":"--"},{"id":"ID","input":"Dash dash","replacement":""},)"
              R"({"id":"ID","input":"addr","replacement":"1 Main Street"}])");

    // Search is case-insensitive and looks at both the input and the replacement, and the search
    // text is not trimmed, so a single space matches all three rules.
    const struct {
        QString search;
        QStringList shown;
    } searches[] = {
        {QStringLiteral("DASH"), {"dash dash→--", "Dash dash→"}},
        {QStringLiteral("--"), {"dash dash→--"}},
        {QStringLiteral(" "), {"dash dash→--", "Dash dash→", "addr→1 Main Street"}},
        {QStringLiteral("nothing"), {}},
    };
    for (const auto& s : searches) {
        model.setSearchText(s.search);
        EXPECT_EQ(inputs(model.filteredEntries()), s.shown) << qPrintable(s.search);
    }
    EXPECT_EQ(model.listState(), VocabularyReplacementsViewModel::ListState::noMatch);
    model.setSearchText(QStringLiteral("dash"));
    // "dash" matches two rules, and the count uses the plural form.
    EXPECT_EQ(model.countText(), "2 replacements");

    // Deleting the first rule keeps the order of the others and posts one more notice.
    model.deleteEntry(model.entries().at(0).id);
    EXPECT_EQ(inputs(model.entries()), (QStringList{"Dash dash→", "addr→1 Main Street"}));
    EXPECT_EQ(posted(NotificationNames::snippetsChanged), 4);
}

TEST_F(WordListTest, AnUnreadableStoredListIsKeptAsideBeforeTheFirstWrite)
{
    testsupport::LogCapture log;
    // The JSON parses, but the id is not a UUID, so the whole stored list counts as unreadable.
    const QByteArray unreadable = R"([{"id":"not a uuid","input":"a","replacement":"b"}])";
    env.defaults.setData(kRules, unreadable);
    VocabularyReplacementsViewModel model(env.defaults, env.notifications, env.time.clock());
    // Exactly one warning is logged when the model is built.
    EXPECT_EQ(log.lines().filter(QStringLiteral("is unreadable")).size(), 1) << qPrintable(log.lines().join('\n'));
    EXPECT_TRUE(model.entries().isEmpty());
    // Reading changes nothing.
    EXPECT_EQ(env.defaults.dataValue(kRules), unreadable);

    model.setInput(QStringLiteral("brb"));
    model.setReplacement(QStringLiteral("be right back"));
    model.addEntry();
    // The side key is the list key plus ".unreadable-" and the UTC write time, with dashes in
    // place of colons.
    const QString aside = StoredListBytes::sideKey(kRules, env.time.now());
    EXPECT_EQ(aside, kRules + QStringLiteral(".unreadable-") + env.time.now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ssZ")));
    // The first write copies the unreadable bytes to the side key before replacing the list.
    EXPECT_EQ(env.defaults.dataValue(aside), unreadable);
    // The log names the side key, so the copy can be found.
    EXPECT_EQ(log.lines().filter(aside).size(), 1);
    EXPECT_EQ(inputs(model.entries()), (QStringList{"brb→be right back"}));
    EXPECT_EQ(withoutIds(env.defaults.dataValue(kRules)), R"([{"id":"ID","input":"brb","replacement":"be right back"}])");

    // The same for the dictionary, with text that is not JSON at all.
    env.defaults.setData(kWords, "not json");
    DictionaryViewModel dictionary(env.defaults, env.notifications, env.time.clock());
    EXPECT_TRUE(dictionary.entries().isEmpty());
    dictionary.setInput(QStringLiteral("Quillvoice"));
    dictionary.addEntry();
    EXPECT_EQ(env.defaults.dataValue(StoredListBytes::sideKey(kWords, env.time.now())), "not json");
    EXPECT_EQ(words(dictionary.entries()), (QStringList{"Quillvoice"}));
}

TEST_F(WordListTest, TwoOpenPagesKeepEachOthersEntries)
{
    // Two models over the same settings stand for two open pages.
    DictionaryViewModel main(env.defaults, env.notifications, env.time.clock());
    DictionaryViewModel settings(env.defaults, env.notifications, env.time.clock());
    main.setInput(QStringLiteral("alpha"));
    main.addEntry();
    EXPECT_EQ(words(settings.entries()), (QStringList{"alpha"}));
    settings.setInput(QStringLiteral("beta"));
    settings.addEntry();
    EXPECT_EQ(words(main.entries()), (QStringList{"alpha", "beta"}));
    main.deleteEntry(main.entries().at(0).id);
    EXPECT_EQ(words(settings.entries()), (QStringList{"beta"}));
    // Two adds and one delete from different models post three notices in all.
    EXPECT_EQ(posted(NotificationNames::dictionaryChanged), 3);

    // A rule another writer stored without telling anyone survives the next add all the same.
    VocabularyReplacementsViewModel rules(env.defaults, env.notifications, env.time.clock());
    // This write posts no notice, and the model was built before it; omw still surviving shows the
    // add works from the stored list, not the model's own copy.
    env.defaults.setData(kRules, VocabularyReplacement::encodeList({VocabularyReplacement{QUuid::createUuid(), "omw", "on my way"}}));
    rules.setInput(QStringLiteral("ty"));
    rules.setReplacement(QStringLiteral("thank you"));
    rules.addEntry();
    EXPECT_EQ(inputs(rules.entries()), (QStringList{"omw→on my way", "ty→thank you"}));
}

TEST_F(WordListTest, EditingReplacesTheEntryInPlace)
{
    VocabularyReplacementsViewModel model(env.defaults, env.notifications, env.time.clock());
    for (const char* input : {"one", "two"}) {
        model.setInput(QString::fromLatin1(input));
        model.addEntry();
    }
    const VocabularyReplacement first = model.entries().at(0);
    // In edit mode, addEntry overwrites the chosen entry instead of adding one.
    model.setEditingEntry(first);
    model.setInput(QStringLiteral(" uno "));
    model.setReplacement(QStringLiteral("1"));
    model.addEntry();
    EXPECT_FALSE(model.editingEntry());
    EXPECT_EQ(inputs(model.entries()), (QStringList{"uno→1", "two→"}));
    // The edited rule keeps its id and its place at the front.
    EXPECT_EQ(model.entries().at(0).id, first.id);

    model.setEditingEntry(model.entries().at(1));
    model.setInput(QStringLiteral("three"));
    // Cancelling clears the typed input and leaves the stored rules as they were.
    model.cancelEditing();
    EXPECT_EQ(model.input(), "");
    EXPECT_EQ(inputs(model.entries()), (QStringList{"uno→1", "two→"}));
}

} // namespace

namespace {

// The dictation side reads what the pages store and drops its cached prompt on their notices.
TEST_F(WordListTest, TheDictationReadsWhatThePagesSave)
{
    DictionaryManager dictation(env.defaults, env.notifications);
    // Asking for the prompt fills the cache that the notices must drop.
    dictation.getWhisperPrompt();
    ASSERT_TRUE(dictation.hasCachedPrompt());

    DictionaryViewModel dictionary(env.defaults, env.notifications, env.time.clock());
    dictionary.setInput(QStringLiteral("Kubernetes"));
    dictionary.addEntry();
    // The dictionary notice alone dropped the cached prompt.
    EXPECT_FALSE(dictation.hasCachedPrompt());
    EXPECT_EQ(DictionaryManager::dictionaryWords(env.defaults), (QStringList{"Kubernetes"}));
    // The stored word corrects the lower-case spelling to its stored form.
    EXPECT_EQ(DictionaryManager::correctDictionaryWords(QStringLiteral("we deploy on kubernetes"), env.defaults), "we deploy on Kubernetes");

    dictation.getWhisperPrompt();
    VocabularyReplacementsViewModel rules(env.defaults, env.notifications, env.time.clock());
    rules.setInput(QStringLiteral("Quillvoice"));
    rules.setReplacement(QStringLiteral("QV"));
    rules.addEntry();
    // The replacement notice also drops the prompt, and the rebuilt prompt includes the new rule's
    // input.
    EXPECT_FALSE(dictation.hasCachedPrompt());
    EXPECT_TRUE(dictation.getWhisperPrompt().contains(QStringLiteral("Quillvoice")));
}

} // namespace
