/*
 * Checks the JSON list codecs of DictionaryWord and VocabularyReplacement. Lists must survive
 * encoding and decoding unchanged, ids must be written in upper case, and an empty list must
 * encode as "[]". Equality must take every field into account. Decoding must reject the whole list
 * when any element is wrong, yet still accept lower-case ids.
 */
#include "platform/UuidText.h"
#include "storage/DictionaryWord.h"
#include "storage/VocabularyReplacement.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

TEST(DictionaryRecordsTest, ListsRoundTripWithUpperCaseIds)
{
    const QList<DictionaryWord> words{{UuidText::make(), QStringLiteral("Kubernetes")}, {UuidText::make(), QStringLiteral("Zoë")}};
    const QByteArray data = DictionaryWord::encodeList(words);
    EXPECT_EQ(DictionaryWord::decodeList(data), words);
    // Whatever case make() produced, the encoded bytes carry the upper-case form of the id.
    EXPECT_TRUE(data.contains(UuidText::upper(words.first().id).toUtf8()));

    const QList<VocabularyReplacement> rules{{UuidText::make(), QStringLiteral("gonna"), QStringLiteral("going to")}};
    EXPECT_EQ(VocabularyReplacement::decodeList(VocabularyReplacement::encodeList(rules)), rules);

    EXPECT_EQ(DictionaryWord::encodeList({}), QByteArray("[]"));
    EXPECT_EQ(VocabularyReplacement::encodeList({}), QByteArray("[]"));
}

TEST(DictionaryRecordsTest, EqualityComparesIdentity)
{
    const DictionaryWord a{UuidText::make(), QStringLiteral("same")};
    const DictionaryWord b{UuidText::make(), QStringLiteral("same")};
    // The same word under different ids compares unequal, so equality is not by text alone.
    EXPECT_NE(a, b);
    const VocabularyReplacement r{UuidText::make(), QStringLiteral("in"), QStringLiteral("out")};
    VocabularyReplacement changed = r;
    changed.replacement = QStringLiteral("other");
    // Sharing the id is not enough either: a changed replacement makes the two unequal.
    EXPECT_NE(r, changed);
}

TEST(DictionaryRecordsTest, StrictDecoding)
{
    const QString id = UuidText::makeUpper();
    struct Case {
        const char* name;
        QByteArray json;
    };
    // Each text below is invalid in one way, covering a missing field, a wrong type, a non-UUID
    // id, one bad element among good ones, and an object where an array is expected.
    const Case rejected[] = {
        {"missing replacement", QStringLiteral(R"([{"id":"%1","input":"a"}])").arg(id).toUtf8()},
        {"input not a string", QStringLiteral(R"([{"id":"%1","input":5,"replacement":"b"}])").arg(id).toUtf8()},
        {"id not a UUID", R"([{"id":"12","input":"a","replacement":"b"}])"},
        {"one bad element spoils the list",
         QStringLiteral(R"([{"id":"%1","input":"a","replacement":"b"},{"id":"%1","input":"c"}])").arg(id).toUtf8()},
        {"not an array", QStringLiteral(R"({"id":"%1","input":"a","replacement":"b"})").arg(id).toUtf8()},
    };
    for (const Case& c : rejected) {
        SCOPED_TRACE(c.name);
        // decodeList gives an empty optional for each of these, never a partial list.
        EXPECT_FALSE(VocabularyReplacement::decodeList(c.json));
    }
    // A lower-case id is still a UUID.
    const auto decoded = VocabularyReplacement::decodeList(QStringLiteral(R"([{"id":"%1","input":"a","replacement":"b"}])").arg(id.toLower()).toUtf8());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(UuidText::upper(decoded->first().id), id);
    // A DictionaryWord element that has only an id is rejected as well.
    EXPECT_FALSE(DictionaryWord::decodeList(QStringLiteral(R"([{"id":"%1"}])").arg(id).toUtf8()));
}

} // namespace
