#include "processing/DictionaryManager.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "processing/TextPatterns.h"
#include "settings/NotificationNames.h"
#include "settings/UserDefaultsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

const char* const kCommandPhrases[] = {
    "talvo insert note", "talvo create note", "talvo copy note", "talvo create task", "talvo insert task", "talvo edit",
};

// Never used as replacement keywords (compared in lower case).
const char* const kCommonWords[] = {
    "the", "and", "for", "are", "but", "not", "you", "all", "can", "was", "one", "had", "have", "this", "that", "from",
    "they", "with", "will", "been", "what", "said", "when", "come", "here", "just", "like", "make", "than", "them", "well", "were",
};

constexpr qsizetype kPromptLimit = 1000;

const char* const kInvalidatingNotifications[] = {
    NotificationNames::dictionaryChanged,
    NotificationNames::snippetsChanged,
    NotificationNames::notesChanged,
    NotificationNames::activeTaskListChanged,
    NotificationNames::toolsChanged,
    NotificationNames::notesListSelectionChanged,
    NotificationNames::taskListSelectionChanged,
};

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
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& element) {
        const QJsonObject object = element.toObject();
        return element.isObject() && object.value(QLatin1String("id")).isString() && object.value(QLatin1String("input")).isString()
            && object.value(QLatin1String("replacement")).isString();
    });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A bit per ASCII character class (code & 63) present in the text. Each character of one text
// whose bit the other lacks needs an edit, so the larger of the two one-sided differences is a
// lower bound of the edit distance.
quint64 asciiMask(QStringView text)
{
    quint64 mask = 0;
    for (QChar c : text)
        mask |= quint64(1) << (c.unicode() & 63);
    return mask;
}

template<typename Sequence>
int boundedLevenshtein(const Sequence& a, const Sequence& b, int limit)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (n == 0)
        return static_cast<int>(m);
    if (m == 0)
        return static_cast<int>(n);
    std::vector<int> previous(static_cast<size_t>(m + 1));
    std::vector<int> current(static_cast<size_t>(m + 1));
    for (qsizetype j = 0; j <= m; ++j)
        previous[static_cast<size_t>(j)] = static_cast<int>(j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        int rowMinimum = current[0];
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            const size_t column = static_cast<size_t>(j);
            current[column] = std::min({previous[column] + 1, current[column - 1] + 1, previous[column - 1] + cost});
            rowMinimum = std::min(rowMinimum, current[column]);
        }
        // Once a whole row exceeds the limit, the distance does too.
        if (rowMinimum > limit)
            return rowMinimum;
        std::swap(previous, current);
    }
    return previous[static_cast<size_t>(m)];
}

int distanceWithin(const QString& a, const QString& b, int limit)
{
    if (isAscii(a) && isAscii(b))
        return boundedLevenshtein(QStringView(a), QStringView(b), limit);
    return boundedLevenshtein(TextPatterns::characters(a), TextPatterns::characters(b), limit);
}

// One dictionary word, prepared for the word pass.
struct PreparedWord {
    QString form; // as the user wrote it, trimmed of blanks and tabs
    QString key;  // lower case, blanks removed
    qsizetype keyLength = 0;
    int span = 1;
    bool keyIsAscii = true;
    quint64 keyMask = 0;
    int maxDifference = 0; // largest length difference still compared by distance
    int maxDistance = 0;
};

PreparedWord prepare(const QString& word)
{
    PreparedWord prepared;
    prepared.form = TextPatterns::trimmedBlanksAndTabs(word);
    prepared.key = prepared.form.toLower().remove(QLatin1Char(' '));
    prepared.keyLength = TextPatterns::characterCount(prepared.key);
    prepared.keyIsAscii = isAscii(prepared.key);
    prepared.keyMask = asciiMask(prepared.key);
    prepared.maxDifference = prepared.keyLength < 6 ? 2 : static_cast<int>(prepared.keyLength / 3);
    prepared.maxDistance = static_cast<int>((prepared.keyLength + 2) / 3);

    // The span: parts split at blanks and before every upper-case letter.
    int parts = 0;
    for (const QString& blankPart : prepared.form.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        for (qsizetype i = 0; i < blankPart.size();) {
            qsizetype width;
            const char32_t codePoint = TextPatterns::codePointAt(blankPart, i, &width);
            if (i == 0 || QChar::isUpper(codePoint))
                ++parts;
            i += width;
        }
    }
    prepared.span = std::max(parts, 1);
    return prepared;
}

// The text cut into pieces at runs of white space and at single punctuation characters; the
// pieces in order give back the text.
struct Piece {
    QString text;
    QString lower;
    qsizetype length = 0; // characters of `lower`
    bool isWord = false;
    bool isAscii = true;
    quint64 mask = 0;
};

bool hasPunctuation(const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        qsizetype width;
        if (TextPatterns::isPunctuation(TextPatterns::codePointAt(text, i, &width)))
            return true;
        i += width;
    }
    return false;
}

std::vector<Piece> cut(const QString& text)
{
    std::vector<Piece> pieces;
    const auto addPiece = [&pieces](const QString& pieceText) {
        Piece piece;
        piece.text = pieceText;
        piece.isWord = !TextPatterns::trimmedBlanksAndTabs(pieceText).isEmpty() && !hasPunctuation(pieceText);
        if (piece.isWord) {
            piece.lower = pieceText.toLower();
            piece.length = TextPatterns::characterCount(piece.lower);
            piece.isAscii = isAscii(piece.lower);
            piece.mask = asciiMask(piece.lower);
        }
        pieces.push_back(std::move(piece));
    };

    qsizetype stretchStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype width;
        const char32_t codePoint = TextPatterns::codePointAt(text, i, &width);
        const bool space = QChar::isSpace(codePoint);
        if (!space && !TextPatterns::isPunctuation(codePoint)) {
            i += width;
            continue;
        }
        if (i > stretchStart)
            addPiece(text.mid(stretchStart, i - stretchStart));
        qsizetype end = i + width;
        if (space) {
            while (end < text.size()) {
                qsizetype nextWidth;
                if (!QChar::isSpace(TextPatterns::codePointAt(text, end, &nextWidth)))
                    break;
                end += nextWidth;
            }
        }
        addPiece(text.mid(i, end - i));
        i = end;
        stretchStart = end;
    }
    if (stretchStart < text.size())
        addPiece(text.mid(stretchStart));
    return pieces;
}

bool candidateMatches(const QString& candidate, qsizetype candidateLength, bool candidateIsAscii, quint64 candidateMask, const PreparedWord& word)
{
    if (candidate == word.key)
        return true;
    if (word.keyLength < 3 || candidateLength < 3)
        return false;
    if (std::abs(word.keyLength - candidateLength) > word.maxDifference)
        return false;
    if (candidateIsAscii && word.keyIsAscii) {
        const int missing = std::popcount(word.keyMask & ~candidateMask);
        const int extra = std::popcount(candidateMask & ~word.keyMask);
        if (std::max(missing, extra) > word.maxDistance)
            return false;
    }
    return distanceWithin(candidate, word.key, word.maxDistance) <= word.maxDistance;
}

// One word pass; answers whether any piece changed.
bool applyWord(std::vector<Piece>& pieces, const PreparedWord& word)
{
    std::vector<size_t> wordIndexes;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].isWord)
            wordIndexes.push_back(i);
    }
    bool changed = false;
    const auto replace = [&](size_t index, const QString& with) {
        if (pieces[index].text != with) {
            pieces[index].text = with;
            changed = true;
        }
    };

    const size_t span = static_cast<size_t>(word.span);
    size_t position = 0;
    while (position < wordIndexes.size()) {
        if (span >= 2 && position + span <= wordIndexes.size()) {
            // Joining can merge at most one character per junction, so the sum of the lengths
            // bounds the joined length from both sides.
            qsizetype summed = 0;
            bool allAscii = true;
            quint64 mask = 0;
            for (size_t k = 0; k < span; ++k) {
                const Piece& piece = pieces[wordIndexes[position + k]];
                summed += piece.length;
                allAscii = allAscii && piece.isAscii;
                mask |= piece.mask;
            }
            const qsizetype shortest = summed - static_cast<qsizetype>(span - 1);
            const bool lengthPossible = shortest - word.keyLength <= word.maxDifference
                && word.keyLength - summed <= word.maxDifference;
            if (lengthPossible) {
                QString joined;
                for (size_t k = 0; k < span; ++k)
                    joined += pieces[wordIndexes[position + k]].lower;
                const qsizetype joinedLength = allAscii ? joined.size() : TextPatterns::characterCount(joined);
                if (candidateMatches(joined, joinedLength, allAscii, mask, word)) {
                    const size_t first = wordIndexes[position];
                    const size_t last = wordIndexes[position + span - 1];
                    replace(first, word.form);
                    for (size_t index = first + 1; index <= last; ++index)
                        replace(index, QString());
                    position += span;
                    continue;
                }
            }
        }
        const Piece& piece = pieces[wordIndexes[position]];
        if (candidateMatches(piece.lower, piece.length, piece.isAscii, piece.mask, word))
            replace(wordIndexes[position], word.form);
        ++position;
    }
    return changed;
}

QString join(const std::vector<Piece>& pieces)
{
    QString text;
    for (const Piece& piece : pieces)
        text += piece.text;
    return text;
}

} // namespace

DictionaryManager::DictionaryManager(UserDefaults& defaults, NotificationCenter& center, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_center(center)
{
    for (const char* name : kInvalidatingNotifications) {
        m_observerTokens.append(m_center.addObserver(QLatin1String(name), this, [this](const Notification&) { m_cachedPrompt.reset(); }));
    }
}

DictionaryManager::~DictionaryManager()
{
    for (quint64 token : std::as_const(m_observerTokens))
        m_center.removeObserver(token);
}

DictionaryManager& DictionaryManager::shared()
{
    static DictionaryManager* instance = new DictionaryManager(UserDefaults::standard(), NotificationCenter::defaultCenter());
    return *instance;
}

QString DictionaryManager::getWhisperPrompt()
{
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
    if (isReplacementRecordArray(*array)) {
        for (const QJsonValue& element : *array)
            inputs.append(element.toObject().value(QLatin1String("input")).toString());
    } else if (const std::optional<QList<QJsonObject>> objects = stringObjects(*array)) {
        for (const QJsonObject& object : *objects) {
            if (object.contains(QLatin1String("input")))
                inputs.append(object.value(QLatin1String("input")).toString());
        }
    }

    static const QSet<QString> commonWords = [] {
        QSet<QString> words;
        for (const char* word : kCommonWords)
            words.insert(QString::fromUtf8(word));
        return words;
    }();
    QStringList keywords;
    for (const QString& input : std::as_const(inputs)) {
        const QString trimmed = input.trimmed();
        if (trimmed.isEmpty() || TextPatterns::characterCount(trimmed) < 2 || commonWords.contains(trimmed.toLower()))
            continue;
        keywords.append(trimmed);
    }
    return keywords;
}

int DictionaryManager::editDistance(const QString& a, const QString& b)
{
    return distanceWithin(a, b, std::numeric_limits<int>::max());
}

QString DictionaryManager::correctDictionaryWords(const QString& text)
{
    return correctDictionaryWords(text, UserDefaults::standard());
}

QString DictionaryManager::correctDictionaryWords(const QString& text, const UserDefaults& defaults)
{
    return correctDictionaryWords(text, dictionaryWords(defaults));
}

QString DictionaryManager::correctDictionaryWords(const QString& text, const QStringList& words)
{
    std::vector<PreparedWord> prepared;
    for (const QString& word : words) {
        const QString trimmed = word.trimmed();
        if (trimmed.isEmpty() || TextPatterns::characterCount(TextPatterns::trimmedBlanksAndTabs(trimmed)) < 3)
            continue;
        prepared.push_back(prepare(trimmed));
    }
    if (prepared.empty())
        return text;

    // The pieces are cut again only after a pass changed the text.
    std::vector<Piece> pieces = cut(text);
    bool changedSinceCut = false;
    for (const PreparedWord& word : prepared) {
        if (changedSinceCut) {
            pieces = cut(join(pieces));
            changedSinceCut = false;
        }
        changedSinceCut = applyWord(pieces, word);
    }
    return join(pieces);
}
