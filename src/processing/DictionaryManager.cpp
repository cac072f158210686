/*
 * Builds the prompt returned by getWhisperPrompt from fixed command phrases, the user's dictionary
 * words and replacement keywords, all read as stored JSON from UserDefaults. It also corrects text
 * against the dictionary words. The prompt is cached and dropped whenever one of the listed
 * notifications arrives, so the next call rebuilds it. Stored data that is missing, not JSON or
 * not of the expected shape gives no words rather than an error.
 */
#include "processing/DictionaryManager.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "processing/DictionaryMatcher.h"
#include "processing/TextPatterns.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

// These come first among the candidates, so a user word equal to one of them in any case is
// dropped as a duplicate.
const char* const kCommandPhrases[] = {
    "talvo insert note", "talvo create note", "talvo copy note", "talvo create task", "talvo insert task", "talvo edit",
};

// Never used as replacement keywords (compared in lower case).
const char* const kCommonWords[] = {
    "the", "and", "for", "are", "but", "not", "you", "all", "can", "was", "one", "had", "have", "this", "that", "from",
    "they", "with", "will", "been", "what", "said", "when", "come", "here", "just", "like", "make", "than", "them", "well", "were",
};

// The prompt's length limit, passed to TextPatterns::leftCharacters after joining.
constexpr qsizetype kPromptLimit = 1000;

// Any of these notifications drops the cached prompt; the observer does nothing else.
const char* const kInvalidatingNotifications[] = {
    NotificationNames::dictionaryChanged,
    NotificationNames::snippetsChanged,
    NotificationNames::notesChanged,
    NotificationNames::activeTaskListChanged,
    NotificationNames::toolsChanged,
    NotificationNames::notesListSelectionChanged,
    NotificationNames::taskListSelectionChanged,
};

// Gives nothing when the key holds no data, the data is not JSON, or its top level is not an
// array.
std::optional<QJsonArray> storedArray(const UserDefaults& defaults, const char* key)
{
    const QByteArray data = defaults.dataValue(QLatin1String(key));
    if (data.isEmpty())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isArray())
        return std::nullopt;
    return document.array();
}

// Every element an object whose values are all strings; otherwise nothing.
std::optional<QList<QJsonObject>> stringObjects(const QJsonArray& array)
{
    QList<QJsonObject> objects;
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!it.value().isString())
                return std::nullopt;
        }
        objects.append(object);
    }
    return objects;
}

// Every element an object with the string members id, input and replacement.
bool isReplacementRecordArray(const QJsonArray& array)
{
    // An empty array counts as records, since all_of is true for no elements.
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& element) {
        const QJsonObject object = element.toObject();
        return element.isObject() && object.value(QLatin1String("id")).isString() && object.value(QLatin1String("input")).isString()
            && object.value(QLatin1String("replacement")).isString();
    });
}

} // namespace

DictionaryManager::DictionaryManager(UserDefaults& defaults, NotificationCenter& center, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_center(center)
{
    for (const char* name : kInvalidatingNotifications) {
        // Each observer only resets the cache, and rebuilding waits for the next getWhisperPrompt
        // call. The tokens are kept for removal in the destructor.
        m_observerTokens.append(m_center.addObserver(QLatin1String(name), this, [this](const Notification&) { m_cachedPrompt.reset(); }));
    }
}

DictionaryManager::~DictionaryManager()
{
    // Each observer registered in the constructor is removed by its token.
    for (quint64 token : std::as_const(m_observerTokens))
        m_center.removeObserver(token);
}

QString DictionaryManager::getWhisperPrompt()
{
    // An empty prompt is still a cached value; only reset() forces a rebuild.
    if (!m_cachedPrompt)
        m_cachedPrompt = buildPrompt();
    return *m_cachedPrompt;
}

QString DictionaryManager::buildPrompt() const
{
    QStringList candidates;
    for (const char* phrase : kCommandPhrases)
        candidates.append(QString::fromUtf8(phrase));
    candidates += dictionaryWords(m_defaults);
    candidates += replacementKeywords(m_defaults);

    QSet<QString> seen;
    QStringList kept;
    // Duplicates are found without regard to case, and the first spelling wins. For example,
    // "Talvo" followed by "talvo" keeps only "Talvo".
    for (const QString& candidate : std::as_const(candidates)) {
        const QString lower = candidate.toLower();
        if (seen.contains(lower))
            continue;
        seen.insert(lower);
        kept.append(candidate);
    }
    return TextPatterns::leftCharacters(kept.join(QStringLiteral(", ")), kPromptLimit);
}

QStringList DictionaryManager::dictionaryWords(const UserDefaults& defaults)
{
    const std::optional<QJsonArray> array = storedArray(defaults, UserDefaultsKeys::localDictionaryWords);
    if (!array)
        return {};
    // One element that is not an object of string values discards the whole list. An object
    // without a word member is only skipped.
    const std::optional<QList<QJsonObject>> objects = stringObjects(*array);
    if (!objects)
        return {};
    QStringList words;
    for (const QJsonObject& object : *objects) {
        const QJsonValue word = object.value(QLatin1String("word"));
        if (!word.isString())
            continue;
        const QString trimmed = word.toString().trimmed();
        if (!trimmed.isEmpty())
            words.append(trimmed);
    }
    return words;
}

QStringList DictionaryManager::replacementKeywords(const UserDefaults& defaults)
{
    const std::optional<QJsonArray> array = storedArray(defaults, UserDefaultsKeys::localVocabularyReplacements);
    if (!array)
        return {};
    QStringList inputs;
    // The record form is tried first. Otherwise any list of string-only objects is read, taking
    // input where it is present.
    if (isReplacementRecordArray(*array)) {
        for (const QJsonValue& element : *array)
            inputs.append(element.toObject().value(QLatin1String("input")).toString());
    } else if (const std::optional<QList<QJsonObject>> objects = stringObjects(*array)) {
        for (const QJsonObject& object : *objects) {
            if (object.contains(QLatin1String("input")))
                inputs.append(object.value(QLatin1String("input")).toString());
        }
    }

    // Built once, on the first call.
    static const QSet<QString> commonWords = [] {
        QSet<QString> words;
        for (const char* word : kCommonWords)
            words.insert(QString::fromUtf8(word));
        return words;
    }();
    QStringList keywords;
    for (const QString& input : std::as_const(inputs)) {
        const QString trimmed = input.trimmed();
        // For example, " The " trims to "The", lowers to "the" and is skipped as a common word.
        if (trimmed.isEmpty() || TextPatterns::characterCount(trimmed) < 2 || commonWords.contains(trimmed.toLower()))
            continue;
        keywords.append(trimmed);
    }
    return keywords;
}

QString DictionaryManager::correctDictionaryWords(const QString& text, const UserDefaults& defaults)
{
    // The dictionary words are read from the defaults again at each call, not taken from the
    // cached prompt.
    return DictionaryMatcher(dictionaryWords(defaults)).correct(text);
}

#include "moc_DictionaryManager.cpp"
