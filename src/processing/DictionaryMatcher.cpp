#include "processing/DictionaryMatcher.h"

#include "processing/TextPatterns.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

// One dictionary word, prepared for the word pass.
struct DictionaryMatcher::PreparedWord {
    QString form; // as the user wrote it, trimmed of blanks and tabs
    QString key;  // lower case, blanks removed
    qsizetype keyLength = 0;
    int span = 1;
    bool keyIsAscii = true;
    quint64 keyMask = 0;
    int maxDifference = 0; // largest length difference still compared by distance
    int maxDistance = 0;
    bool formIsOneStretch = false; // no white space or punctuation inside
};

namespace {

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

// The Levenshtein distance when it is at most `limit`; otherwise some value above `limit`. Only
// the cells within `limit` of the diagonal can lead to a distance within it.
template<typename Sequence>
int boundedLevenshtein(const Sequence& a, const Sequence& b, int limit)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (n == 0)
        return static_cast<int>(m);
    if (m == 0)
        return static_cast<int>(n);
    if (std::abs(n - m) > limit)
        return limit + 1;
    const int beyond = limit + 1;
    // Two rows of the second string's length plus one; short words use the stack.
    constexpr qsizetype stackColumns = 64;
    int stackRows[2][stackColumns + 1];
    std::vector<int> heapRows;
    int* previous = stackRows[0];
    int* current = stackRows[1];
    if (m > stackColumns) {
        heapRows.resize(static_cast<size_t>(2 * (m + 1)));
        previous = heapRows.data();
        current = heapRows.data() + m + 1;
    }
    for (qsizetype j = 0; j <= m; ++j)
        previous[j] = j <= limit ? static_cast<int>(j) : beyond;
    for (qsizetype i = 1; i <= n; ++i) {
        const qsizetype from = std::max<qsizetype>(1, i - limit);
        const qsizetype to = std::min<qsizetype>(m, i + limit);
        current[0] = i <= limit ? static_cast<int>(i) : beyond;
        if (from > 1)
            current[from - 1] = beyond;
        int rowMinimum = current[0];
        for (qsizetype j = from; j <= to; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            const int value = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            current[j] = std::min(value, beyond);
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        if (to < m)
            current[to + 1] = beyond;
        // Once a whole row exceeds the limit, the distance does too.
        if (rowMinimum > limit)
            return beyond;
        std::swap(previous, current);
    }
    return previous[m];
}

int distanceWithin(QStringView a, QStringView b, int limit)
{
    if (isAscii(a) && isAscii(b))
        return boundedLevenshtein(a, b, limit);
    return boundedLevenshtein(TextPatterns::characters(a.toString()), TextPatterns::characters(b.toString()), limit);
}

enum class CharacterClass {
    other,
    space,
    punctuation,
};

CharacterClass classify(char32_t codePoint)
{
    // The ASCII characters of the Unicode punctuation category (P*), and white space.
    static const std::array<CharacterClass, 128> ascii = [] {
        std::array<CharacterClass, 128> table;
        table.fill(CharacterClass::other);
        for (char c : std::string_view("!\"#%&'()*,-./:;?@[\\]_{}"))
            table[static_cast<size_t>(c)] = CharacterClass::punctuation;
        for (char c : std::string_view(" \t\n\v\f\r"))
            table[static_cast<size_t>(c)] = CharacterClass::space;
        return table;
    }();
    if (codePoint < 0x80)
        return ascii[codePoint];
    if (QChar::isSpace(codePoint))
        return CharacterClass::space;
    return TextPatterns::isPunctuation(codePoint) ? CharacterClass::punctuation : CharacterClass::other;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isOneStretch(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        qsizetype width;
        if (classify(TextPatterns::codePointAt(text, i, &width)) != CharacterClass::other)
            return false;
        i += width;
    }
    return true;
}


DictionaryMatcher::PreparedWord prepare(const QString& word)
{
    DictionaryMatcher::PreparedWord prepared;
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
    prepared.formIsOneStretch = !prepared.form.isEmpty() && isOneStretch(prepared.form);
    return prepared;
}

// The same spelling, wherever it stands in the text: compared once per dictionary word.
struct Candidate {
    QStringView lower;
    qsizetype characters = 0;
    bool isAscii = true;
    quint64 mask = 0;
    std::vector<size_t> pieces;
};

// One piece of the text: a run of white space, one punctuation character, or a stretch between
// them. A word piece (a stretch) belongs to the candidate of its lower-case spelling.
struct Piece {
    qsizetype start = 0;
    qsizetype size = 0;
    int candidate = -1;
    // How many runs of white space holding a line break come before the piece: a run of words
    // is only joined when its first and last piece stand in the same line.
    int line = 0;
    std::optional<QString> replacement;
};

// The text cut into pieces with "(\s+|[\p{Punct}])": the pieces in order give back the text.
class Cut {
public:
    static constexpr qsizetype kLongPiece = 128;

    explicit Cut(const QString& text)
        : m_text(text)
        , m_lower(TextPatterns::lowerCased(text))
    {
        // Lower-casing piece by piece gives the same as lower-casing the whole when no character
        // changes length; otherwise each word piece is lower-cased on its own.
        const bool lowerAligned = m_lower.size() == m_text.size();
        qsizetype stretchStart = 0;
        qsizetype i = 0;
        while (i < m_text.size()) {
            qsizetype width;
            const CharacterClass kind = classify(TextPatterns::codePointAt(m_text, i, &width));
            if (kind == CharacterClass::other) {
                i += width;
                continue;
            }
            if (i > stretchStart)
                add(stretchStart, i - stretchStart, CharacterClass::other, lowerAligned);
            qsizetype end = i + width;
            while (kind == CharacterClass::space && end < m_text.size()) {
                qsizetype nextWidth;
                if (classify(TextPatterns::codePointAt(m_text, end, &nextWidth)) != CharacterClass::space)
                    break;
                end += nextWidth;
            }
            add(i, end - i, kind, lowerAligned);
            i = end;
            stretchStart = end;
        }
        if (stretchStart < m_text.size())
            add(stretchStart, m_text.size() - stretchStart, CharacterClass::other, lowerAligned);
    }

    std::vector<Piece>& pieces() { return m_pieces; }
    const std::vector<size_t>& wordIndexes() const { return m_wordIndexes; }
    const Candidate& candidate(int id) const { return m_candidates[static_cast<size_t>(id)]; }
    int candidateCount() const { return static_cast<int>(m_candidates.size()); }
    // Candidates of `characters` characters (those of kLongPiece or more share the last list).
    const std::vector<int>& candidatesOfLength(qsizetype characters) const
    {
        static const std::vector<int> none;
        const size_t bucket = bucketOf(characters);
        return bucket < m_byLength.size() ? m_byLength[bucket] : none;
    }

    QStringView textOf(const Piece& piece) const
    {
        return piece.replacement ? QStringView(*piece.replacement) : QStringView(m_text).mid(piece.start, piece.size);
    }

    bool isStretch(const Piece& piece) const
    {
        return classify(TextPatterns::codePointAt(m_text, piece.start)) == CharacterClass::other;
    }

    // Gives a stretch piece a new text that is itself one stretch: cutting the changed text again
    // would give the same pieces, so only the piece's candidate changes.
    void replaceStretch(size_t index, const QString& text)
    {
        Piece& piece = m_pieces[index];
        std::vector<size_t>& previous = m_candidates[static_cast<size_t>(piece.candidate)].pieces;
        previous.erase(std::find(previous.begin(), previous.end(), index));
        piece.replacement = text;
        m_separateLowers.push_back(text.toLower());
        piece.candidate = candidateFor(m_separateLowers.back());
        m_candidates[static_cast<size_t>(piece.candidate)].pieces.push_back(index);
    }

    QString joined() const
    {
        QString text;
        text.reserve(m_text.size());
        for (const Piece& piece : m_pieces)
            text += textOf(piece);
        return text;
    }

private:
    static size_t bucketOf(qsizetype characters) { return static_cast<size_t>(std::min(characters, kLongPiece)); }

    int candidateFor(QStringView lower)
    {
        const auto found = m_candidateIds.constFind(lower);
        if (found != m_candidateIds.constEnd())
            return *found;
        Candidate candidate;
        candidate.lower = lower;
        candidate.isAscii = isAscii(lower);
        candidate.characters = candidate.isAscii ? lower.size() : TextPatterns::characterCount(lower.toString());
        candidate.mask = asciiMask(lower);
        const int id = static_cast<int>(m_candidates.size());
        const size_t bucket = bucketOf(candidate.characters);
        if (m_byLength.size() <= bucket)
            m_byLength.resize(bucket + 1);
        m_byLength[bucket].push_back(id);
        m_candidates.push_back(std::move(candidate));
        m_candidateIds.insert(lower, id);
        return id;
    }

    void add(qsizetype start, qsizetype size, CharacterClass kind, bool lowerAligned)
    {
        Piece piece;
        piece.start = start;
        piece.size = size;
        const QStringView text = QStringView(m_text).mid(start, size);
        // White space is never a word, and a line break ends every run of words: a dictionary
        // word never takes a line break's place.
        if (kind == CharacterClass::space && std::any_of(text.begin(), text.end(), isLineBreak))
            ++m_line;
        piece.line = m_line;
        const size_t index = m_pieces.size();
        if (kind == CharacterClass::other) {
            QStringView lower;
            if (lowerAligned) {
                lower = QStringView(m_lower).mid(start, size);
            } else {
                m_separateLowers.push_back(text.toString().toLower());
                lower = m_separateLowers.back();
            }
            piece.candidate = candidateFor(lower);
            m_candidates[static_cast<size_t>(piece.candidate)].pieces.push_back(index);
            m_wordIndexes.push_back(index);
        }
        m_pieces.push_back(std::move(piece));
    }

    QString m_text;
    QString m_lower;
    std::deque<QString> m_separateLowers;
    std::vector<Piece> m_pieces;
    std::vector<size_t> m_wordIndexes;
    std::vector<Candidate> m_candidates;
    QHash<QStringView, int> m_candidateIds;
    std::vector<std::vector<int>> m_byLength;
    int m_line = 0;
};

bool candidateMatches(QStringView candidate, qsizetype candidateLength, bool candidateIsAscii, quint64 candidateMask, const DictionaryMatcher::PreparedWord& word)
{
    if (candidateLength == word.keyLength && candidate == word.key)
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

bool candidateMatches(const Candidate& candidate, const DictionaryMatcher::PreparedWord& word)
{
    return candidateMatches(candidate.lower, candidate.characters, candidate.isAscii, candidate.mask, word);
}

// One word pass. Changes that keep the pieces as they are (a stretch replaced by a form that is
// one stretch) are applied to the cut at once; any other change leaves the pass answering that
// the text must be cut again.
enum class PassResult {
    unchanged,
    updated,
    cutAgain,
};

PassResult applyWord(Cut& cut, const DictionaryMatcher::PreparedWord& word)
{
    std::vector<Piece>& pieces = cut.pieces();
    std::vector<size_t> stretchChanges;
    bool cutAgain = false;
    const auto replace = [&](size_t index, const QString& with) {
        Piece& piece = pieces[index];
        if (cut.textOf(piece) == with)
            return;
        if (word.formIsOneStretch && with == word.form && cut.isStretch(piece)) {
            stretchChanges.push_back(index);
        } else {
            piece.replacement = with;
            cutAgain = true;
        }
    };

    if (word.span < 2) {
        // Each word piece is compared on its own: each spelling once, and only spellings of a
        // length that can match.
        const qsizetype shortest = std::max<qsizetype>(0, word.keyLength - word.maxDifference);
        const qsizetype longest = std::min<qsizetype>(word.keyLength + word.maxDifference, Cut::kLongPiece);
        for (qsizetype length = shortest; length <= longest; ++length) {
            for (int id : cut.candidatesOfLength(length)) {
                if (candidateMatches(cut.candidate(id), word)) {
                    for (size_t index : cut.candidate(id).pieces)
                        replace(index, word.form);
                }
            }
        }
    } else {
        enum class Known : char { unknown, yes, no };
        std::vector<Known> single(static_cast<size_t>(cut.candidateCount()), Known::unknown);
        const auto pieceMatches = [&](size_t index) {
            const int id = pieces[index].candidate;
            Known& known = single[static_cast<size_t>(id)];
            if (known == Known::unknown)
                known = candidateMatches(cut.candidate(id), word) ? Known::yes : Known::no;
            return known == Known::yes;
        };

        const std::vector<size_t>& wordIndexes = cut.wordIndexes();
        const size_t span = static_cast<size_t>(word.span);
        QVarLengthArray<QChar, 128> joined;
        size_t position = 0;
        while (position < wordIndexes.size()) {
            if (position + span <= wordIndexes.size()
                && pieces[wordIndexes[position]].line == pieces[wordIndexes[position + span - 1]].line) {
                // Joining can merge at most one character per junction, so the sum of the lengths
                // bounds the joined length from both sides.
                qsizetype summed = 0;
                bool allAscii = true;
                quint64 mask = 0;
                for (size_t k = 0; k < span; ++k) {
                    const Candidate& part = cut.candidate(pieces[wordIndexes[position + k]].candidate);
                    summed += part.characters;
                    allAscii = allAscii && part.isAscii;
                    mask |= part.mask;
                }
                const qsizetype shortest = summed - static_cast<qsizetype>(span - 1);
                // The joined spelling holds exactly the letters of its parts.
                const bool lettersPossible = !(allAscii && word.keyIsAscii)
                    || std::max(std::popcount(word.keyMask & ~mask), std::popcount(mask & ~word.keyMask)) <= word.maxDistance;
                if (lettersPossible && shortest - word.keyLength <= word.maxDifference && word.keyLength - summed <= word.maxDifference) {
                    joined.clear();
                    for (size_t k = 0; k < span; ++k) {
                        const QStringView part = cut.candidate(pieces[wordIndexes[position + k]].candidate).lower;
                        joined.append(part.data(), part.size());
                    }
                    const QStringView joinedView(joined.constData(), joined.size());
                    const qsizetype joinedLength =
                        allAscii ? joinedView.size() : TextPatterns::characterCount(joinedView.toString());
                    if (candidateMatches(joinedView, joinedLength, allAscii, mask, word)) {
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
            if (pieceMatches(wordIndexes[position]))
                replace(wordIndexes[position], word.form);
            ++position;
        }
    }

    for (size_t index : stretchChanges)
        cut.replaceStretch(index, word.form);
    if (cutAgain)
        return PassResult::cutAgain;
    return stretchChanges.empty() ? PassResult::unchanged : PassResult::updated;
}

} // namespace

DictionaryMatcher::DictionaryMatcher(const QStringList& words)
{
    for (const QString& word : words) {
        const QString trimmed = word.trimmed();
        if (trimmed.isEmpty() || TextPatterns::characterCount(TextPatterns::trimmedBlanksAndTabs(trimmed)) < 3)
            continue;
        m_words.push_back(prepare(trimmed));
    }
}

DictionaryMatcher::~DictionaryMatcher() = default;
DictionaryMatcher::DictionaryMatcher(DictionaryMatcher&&) noexcept = default;
DictionaryMatcher& DictionaryMatcher::operator=(DictionaryMatcher&&) noexcept = default;

QString DictionaryMatcher::correct(const QString& input) const
{
    if (m_words.empty())
        return input;
    // The text is cut again only after a pass changed it. Line breaks are separators that no
    // match removes, so they come back as they came, of whichever kind.
    std::optional<Cut> cut(std::in_place, input);
    for (const PreparedWord& word : m_words) {
        if (applyWord(*cut, word) == PassResult::cutAgain) {
            const QString changed = cut->joined();
            cut.emplace(changed);
        }
    }
    return cut->joined();
}

int DictionaryMatcher::editDistance(const QString& a, const QString& b)
{
    // No distance exceeds the longer length (code units are never fewer than characters).
    return distanceWithin(a, b, static_cast<int>(std::max(a.size(), b.size())));
}
