#include "QStringPrinting.h"
#include "TestSupport.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "processing/DictionaryManager.h"
#include "settings/NotificationNames.h"
#include "settings/UserDefaultsKeys.h"
#include "storage/DictionaryWord.h"
#include "storage/VocabularyReplacement.h"

#include <gtest/gtest.h>

namespace {

TEST(DictionaryCorrectionTest, CorrectsTowardsDictionaryWords)
{
    struct Case {
        QStringList words;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "we deploy on kubernetis.", "we deploy on kubernetis."},
        {{QStringLiteral("ab"), QStringLiteral(" x ")}, "ab x", "ab x"},
        {{QStringLiteral("Kubernetes")}, "we deploy on kubernetis.", "we deploy on Kubernetes."},
        {{QStringLiteral("Kubernetes")}, "KUBERNETES", "Kubernetes"},
        // Six letters are never compared by distance with a ten-letter word.
        {{QStringLiteral("Kubernetes")}, "kubern", "kubern"},
        {{QStringLiteral("OpenAI")}, "I use open a i daily", "I use OpenAI daily"},
        {{QStringLiteral("OpenAI")}, "open the door", "OpenAI the door"},
        {{QStringLiteral("New York")}, "we flew to new york", "we flew to New York"},
        {{QStringLiteral("Zed")}, "red or the", "Zed or the"},
        {{QStringLiteral("Zed"), QStringLiteral("Zen")}, "red", "Zen"},
        {{QStringLiteral("Zen"), QStringLiteral("Zed")}, "red", "Zed"},
        {{QStringLiteral("Zoë")}, "ask zoe, then zoë.", "ask Zoë, then Zoë."},
        {{QStringLiteral("  Quillvoice\t")}, "quilvoice\n\nrocks", "Quillvoice\n\nrocks"},
        {{QStringLiteral("iPhone")}, "my i phone broke", "my iPhone broke"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(DictionaryManager::correctDictionaryWords(QString::fromUtf8(c.input), c.words), QString::fromUtf8(c.expected));
    }
}

TEST(DictionaryCorrectionTest, EditDistance)
{
    EXPECT_EQ(DictionaryManager::editDistance(QStringLiteral("kitten"), QStringLiteral("sitting")), 3);
    EXPECT_EQ(DictionaryManager::editDistance(QString(), QStringLiteral("abc")), 3);
    EXPECT_EQ(DictionaryManager::editDistance(QStringLiteral("zoë"), QStringLiteral("zoe")), 1);
}

class DictionaryPromptTest : public ::testing::Test {
protected:
    DictionaryPromptTest()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , manager(defaults, center)
    {
    }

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
    center.post(QLatin1String(NotificationNames::dictionaryChanged));

    storeWords({QStringLiteral("Kubernetes"), QStringLiteral(" Talvo Edit "), QStringLiteral("  ")});
    storeReplacementInputs({QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("the"), QStringLiteral("an"), QStringLiteral(" AI "),
                            QStringLiteral("kubernetes")});
    EXPECT_EQ(manager.getWhisperPrompt(), QStringLiteral("talvo insert note, talvo create note, talvo copy note, talvo create task, "
                                                         "talvo insert task, talvo edit, Kubernetes, an, AI"));
}

TEST_F(DictionaryPromptTest, ReadsLooseReplacementRecords)
{
    defaults.setData(QLatin1String(UserDefaultsKeys::localVocabularyReplacements), R"([{"input":"Quillvoice"},{"other":"x"}])");
    EXPECT_TRUE(manager.getWhisperPrompt().endsWith(QStringLiteral("talvo edit, Quillvoice")));
}

TEST_F(DictionaryPromptTest, CachedUntilAChangeIsAnnounced)
{
    storeWords({QStringLiteral("Kubernetes")});
    const QString first = manager.getWhisperPrompt();
    storeWords({QStringLiteral("Terraform")});
    EXPECT_EQ(manager.getWhisperPrompt(), first);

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
    EXPECT_EQ(prompt.size(), 1000);
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("talvo insert note, ")));
}

TEST_F(DictionaryPromptTest, UnreadableStoresCountAsEmpty)
{
    defaults.setData(QLatin1String(UserDefaultsKeys::localDictionaryWords), R"([{"id":"1","word":5}])");
    defaults.setData(QLatin1String(UserDefaultsKeys::localVocabularyReplacements), "not json");
    EXPECT_TRUE(manager.getWhisperPrompt().endsWith(QStringLiteral("talvo edit")));
    EXPECT_EQ(DictionaryManager::correctDictionaryWords(QStringLiteral("kubernetis"), defaults), QStringLiteral("kubernetis"));
}

} // namespace
