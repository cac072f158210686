/*
 * Checks the manager's prompt, which is expected to hold the fixed command phrases, then the
 * stored words, then the replacement inputs, with duplicates and blanks dropped, cut to 1000
 * characters, and rebuilt only after one of three notifications. The fixture writes encoded lists
 * into a settings file in a temporary folder. The manager is given both that store and the
 * notification center, and receives the posted notifications through the center. The static
 * correction reads the words straight from the store.
 */
#include "QStringPrinting.h"
#include "TestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "processing/DictionaryManager.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DictionaryWord.h"
#include "storage/VocabularyReplacement.h"

#include <gtest/gtest.h>

namespace {

class DictionaryPromptTest : public ::testing::Test {
protected:
    // Members are built in declaration order: folder, then the store in it, then the center, and
    // the manager last, once both exist.
    DictionaryPromptTest()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , manager(defaults, center)
    {
    }

    // Replaces the whole stored list, giving each word a fresh id.
    void storeWords(const QStringList& words)
    {
        QList<DictionaryWord> records;
        for (const QString& word : words)
            records.append(DictionaryWord{UuidText::make(), word});
        defaults.setData(QLatin1String(UserDefaultsKeys::localDictionaryWords), DictionaryWord::encodeList(records));
    }

    void storeReplacementInputs(const QStringList& inputs)
    {
        QList<VocabularyReplacement> records;
        for (const QString& input : inputs)
            records.append(VocabularyReplacement{UuidText::make(), input, QStringLiteral("x")});
        defaults.setData(QLatin1String(UserDefaultsKeys::localVocabularyReplacements), VocabularyReplacement::encodeList(records));
    }

    testsupport::TempFolder folder;
    UserDefaults defaults;
    NotificationCenter center;
    DictionaryManager manager;
};

TEST_F(DictionaryPromptTest, CommandPhrasesWordsAndKeywordsWithoutDuplicates)
{
    EXPECT_EQ(manager.getWhisperPrompt(), QStringLiteral("talvo insert note, talvo create note, talvo copy note, talvo create task, "
                                                         "talvo insert task, talvo edit"));
    // The default prompt was cached by the call above, so it must be dropped before the words
    // stored next can show.
    center.post(QLatin1String(NotificationNames::dictionaryChanged));

    // The padded phrase matches an existing command phrase after trimming and case folding, so it
    // is dropped. The blank word is dropped too.
    storeWords({QStringLiteral("Kubernetes"), QStringLiteral(" Talvo Edit "), QStringLiteral("  ")});
    // "kubernetes" repeats a stored word case-insensitively and is dropped. " AI " is trimmed. The
    // expected prompt keeps "an" but not "a", "x" or "the".
    storeReplacementInputs({QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("the"), QStringLiteral("an"), QStringLiteral(" AI "),
                            QStringLiteral("kubernetes")});
    EXPECT_EQ(manager.getWhisperPrompt(), QStringLiteral("talvo insert note, talvo create note, talvo copy note, talvo create task, "
                                                         "talvo insert task, talvo edit, Kubernetes, an, AI"));
}

TEST_F(DictionaryPromptTest, ReadsLooseReplacementRecords)
{
    // A record with only an input still counts, and a record without an input is skipped.
    defaults.setData(QLatin1String(UserDefaultsKeys::localVocabularyReplacements), R"([{"input":"Quillvoice"},{"other":"x"}])");
    EXPECT_TRUE(manager.getWhisperPrompt().endsWith(QStringLiteral("talvo edit, Quillvoice")));
}

TEST_F(DictionaryPromptTest, CachedUntilAChangeIsAnnounced)
{
    storeWords({QStringLiteral("Kubernetes")});
    const QString first = manager.getWhisperPrompt();
    storeWords({QStringLiteral("Terraform")});
    EXPECT_EQ(manager.getWhisperPrompt(), first);

    // Each of the three notifications clears the cache, and the word stored after the first prompt
    // appears in the next one.
    for (const char* name : {NotificationNames::dictionaryChanged, NotificationNames::snippetsChanged, NotificationNames::activeTaskListChanged}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(manager.hasCachedPrompt());
        center.post(QLatin1String(name));
        EXPECT_FALSE(manager.hasCachedPrompt());
        EXPECT_TRUE(manager.getWhisperPrompt().endsWith(QStringLiteral("Terraform")));
    }
}

TEST_F(DictionaryPromptTest, LongPromptIsCutToOneThousandCharacters)
{
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    storeWords(words);
    const QString prompt = manager.getWhisperPrompt();
    // The 200 words make a prompt longer than 1000 characters, so it is cut to exactly 1000. The
    // cut falls at the end, keeping the command phrases at the start.
    EXPECT_EQ(prompt.size(), 1000);
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("talvo insert note, ")));
}

TEST_F(DictionaryPromptTest, CorrectsTowardsTheStoredWords)
{
    storeWords({QStringLiteral("Kubernetes"), QStringLiteral("OpenAI")});
    // Spaced letters are joined into a stored word and a near spelling is replaced, taking the
    // stored capitalization.
    EXPECT_EQ(DictionaryManager::correctDictionaryWords(QStringLiteral("open a i on kubernetis"), defaults),
              QStringLiteral("OpenAI on Kubernetes"));
}

TEST_F(DictionaryPromptTest, UnreadableStoresCountAsEmpty)
{
    // A word that is a number and a store that is not JSON both count as empty lists.
    defaults.setData(QLatin1String(UserDefaultsKeys::localDictionaryWords), R"([{"id":"1","word":5}])");
    defaults.setData(QLatin1String(UserDefaultsKeys::localVocabularyReplacements), "not json");
    EXPECT_TRUE(manager.getWhisperPrompt().endsWith(QStringLiteral("talvo edit")));
    EXPECT_EQ(DictionaryManager::correctDictionaryWords(QStringLiteral("kubernetis"), defaults), QStringLiteral("kubernetis"));
}

} // namespace
