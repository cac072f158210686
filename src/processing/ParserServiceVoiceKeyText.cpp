// The text rules of voice keys, command phrases and punctuation spacing: no store involved.
#include "processing/ParserService.h"

#include "processing/TextPatterns.h"

namespace {

// Index 0 is empty because zero is handled on its own and a round ten adds no units. The first two
// tens entries are empty because values under 20 use kUnits or kTeens.
const char* const kUnits[] = {"", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
const char* const kTeens[] = {"ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// These seven marks are dropped from both keys and text before voice keys are compared.
bool isVoiceKeyPunctuation(QChar c)
{
    switch (c.unicode()) {
    case u',':
    case u'.':
    case u'!':
    case u'?':
    case u';':
    case u':':
    case u'-':
        return true;
    default:
        return false;
    }
}

// \s and \W as the single-word rule uses them, on one code point.
bool isRegexSpace(char32_t codePoint)
{
    return QChar::isSpace(codePoint);
}

// The character kinds a regex \w treats as word characters: letters, digits, marks, the underscore
// and connector punctuation.
bool isRegexWordCharacter(char32_t codePoint)
{
    return QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint) || codePoint == U'_'
        || QChar::category(codePoint) == QChar::Punctuation_Connector;
}

// The single-word rule: the key as a literal, (1) at the start after optional white space,
// (2) at the end before optional white space, (3) between white space, (4) between non-word
// characters.
bool singleWordRuleMatches(const QString& key, const QString& text)
{
    // Each occurrence is tested in turn. For example, with key "cat" and text "concat cat", the
    // one at 3 fails: the text before it is not all space, and 'n' is a word character. The one at
    // 7 is followed only by the end of the text, so it matches.
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(key, from);
        if (at < 0)
            return false;
        const qsizetype end = at + key.size();
        bool onlySpaceBefore = true;
        for (qsizetype i = 0; i < at; ++i)
            onlySpaceBefore = onlySpaceBefore && text[i].isSpace();
        bool onlySpaceAfter = true;
        for (qsizetype i = end; i < text.size(); ++i)
            onlySpaceAfter = onlySpaceAfter && text[i].isSpace();
        if (onlySpaceBefore || onlySpaceAfter)
            return true;
        // The neighbour tests need a character on each side; at either edge, the space-only checks
        // above have already decided.
        if (at > 0 && end < text.size()) {
            const char32_t before = TextPatterns::codePointBefore(text, at);
            const char32_t after = TextPatterns::codePointAt(text, end);
            if (isRegexSpace(before) && isRegexSpace(after))
                return true;
            if (!isRegexWordCharacter(before) && !isRegexWordCharacter(after))
                return true;
        }
        from = at + 1;
    }
}

} // namespace

// Each overload sorts by its own key: the phrase itself, a rule's input, or a note's voice key.
void ParserService::sortByLengthDescending(QStringList& phrases)
{
    TextPatterns::sortByLengthDescending(phrases);
}

void ParserService::sortByLengthDescending(QList<VocabularyReplacement>& replacements)
{
    TextPatterns::sortByLengthDescending(replacements, [](const VocabularyReplacement& rule) -> const QString& { return rule.input; });
}

void ParserService::sortByLengthDescending(QList<Note>& notes)
{
    TextPatterns::sortByLengthDescending(notes, [](const Note& note) -> const QString& { return note.voiceKey; });
}

// Drops the voice-key punctuation, then either removes every plain space or collapses runs of
// plain spaces. It trims and lower-cases last. For example, "Hello,  big-world!" gives "hello
// bigworld" in standard form and "hellobigworld" in squashed form. Tabs are neither removed nor
// collapsed.
QString ParserService::normalizeVoiceKeyText(const QString& text, bool squashSpaces)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (!isVoiceKeyPunctuation(c))
            result.append(c);
    }
    if (squashSpaces) {
        result.remove(QLatin1Char(' '));
    } else {
        static const QRegularExpression spaces = TextPatterns::compile(QStringLiteral("  +"));
        result.replace(spaces, QStringLiteral(" "));
    }
    return TextPatterns::lowerCased(result.trimmed());
}

// Both forms are computed once, so findCategoryNotes can test many keys without normalizing the
// text again.
ParserService::NormalizedText ParserService::normalizeForVoiceKeys(const QString& text)
{
    const QString lower = TextPatterns::lowerCased(text);
    return NormalizedText{normalizeVoiceKeyText(lower, false), normalizeVoiceKeyText(lower, true)};
}

bool ParserService::voiceKeyMatches(const QString& key, const QString& text)
{
    return voiceKeyMatches(key, normalizeForVoiceKeys(text));
}

bool ParserService::voiceKeyMatches(const QString& key, const NormalizedText& text)
{
    const QString lowerKey = TextPatterns::lowerCased(key);
    const QString normalizedKey = normalizeVoiceKeyText(lowerKey, false);
    const QString& normalizedText = text.standard;
    if (normalizedKey == normalizedText || normalizedText.contains(QLatin1Char(' ') + normalizedKey + QLatin1Char(' '))
        || normalizedText.startsWith(normalizedKey + QLatin1Char(' ')) || normalizedText.endsWith(QLatin1Char(' ') + normalizedKey))
        return true;

    const QString squashedKey = normalizeVoiceKeyText(lowerKey, true);
    if (!squashedKey.isEmpty() && text.squashed.contains(squashedKey))
        return true;

    // A one-word key as a literal at the start, at the end, between blanks or between non-word
    // characters (the key is matched as written, never as a pattern).
    if (!normalizedKey.isEmpty() && normalizedKey.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() == 1)
        return singleWordRuleMatches(normalizedKey, normalizedText);
    return false;
}

// Collapses doubled spaces and removes a space before a mark. It then adds a space after a mark,
// trims, and ends the text with a period unless it already ends in '.', '!' or '?'. For example,
// "done !ok" becomes "done!ok", then "done! ok", then "done! ok.".
QString ParserService::fixPunctuationSpacing(const QString& text)
{
    QString result = text;
    while (result.contains(QLatin1String("  ")))
        result.replace(QLatin1String("  "), QLatin1String(" "));
    for (const char* mark : {".", ",", "!", "?", ":", ";"})
        result.replace(QLatin1Char(' ') + QLatin1String(mark), QLatin1String(mark));

    // The two lookaheads keep runs such as "?!" or "..." together and leave alone marks already
    // followed by white space.
    static const QRegularExpression spaceAfterMark = TextPatterns::compile(QStringLiteral(R"(([.!?,:;])(?![.!?,:;])(?!\s))"));
    result.replace(spaceAfterMark, QStringLiteral("\\1 "));

    while (result.contains(QLatin1String("  ")))
        result.replace(QLatin1String("  "), QLatin1String(" "));
    result = result.trimmed();
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('.')) && !result.endsWith(QLatin1Char('!')) && !result.endsWith(QLatin1Char('?')))
        result.append(QLatin1Char('.'));
    return result;
}

// Numbers 0 to 999 become words, and anything else stays as digits. For example, 342 gives "three
// hundred" plus the words for 42, "forty-two", which makes "three hundred forty-two".
QString ParserService::numberToWords(int number)
{
    if (number < 0 || number >= 1000)
        return QString::number(number);
    if (number == 0)
        return QStringLiteral("zero");
    if (number < 10)
        return QString::fromUtf8(kUnits[number]);
    if (number < 20)
        return QString::fromUtf8(kTeens[number - 10]);
    if (number < 100) {
        QString words = QString::fromUtf8(kTens[number / 10]);
        if (number % 10 != 0)
            words += QLatin1Char('-') + QString::fromUtf8(kUnits[number % 10]);
        return words;
    }
    QString words = QString::fromUtf8(kUnits[number / 100]) + QStringLiteral(" hundred");
    if (number % 100 != 0)
        words += QLatin1Char(' ') + numberToWords(number % 100);
    return words;
}

// Phrases are tried longest first, lower-cased and escaped, with optional separators appended. The
// match may start anywhere in the text, and its end includes the trailing separators. For example,
// "talvo create task: buy milk" ends just before 'b'. Patterns that fail to compile are skipped.
std::optional<ParserService::PhraseMatch> ParserService::commandPhraseMatch(const QStringList& phrases, const QString& text)
{
    QStringList ordered = phrases;
    sortByLengthDescending(ordered);
    for (const QString& phrase : std::as_const(ordered)) {
        const QRegularExpression pattern = TextPatterns::cached(QRegularExpression::escape(phrase.toLower()) + separatorPattern(), true);
        if (!pattern.isValid())
            continue;
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch())
            return PhraseMatch{match.capturedStart(), match.capturedEnd()};
    }
    return std::nullopt;
}

const QString& ParserService::separatorPattern()
{
    // Spaces, tab, newline, carriage return, form feed and . , : ; ! ? -, zero or more times. The
    // hyphen is last in the class, so it is taken literally.
    static const QString pattern = QStringLiteral("[ \\t\\n\\r\\f.,:;!?-]*");
    return pattern;
}

// nullopt means "not this command": no phrase was found, the content is empty, or make failed, and
// the caller goes on with the original text. An empty string means the command used up the
// dictation.
std::optional<QString> ParserService::runCreateCommand(const QStringList& phrases, const QString& text,
                                                       const std::function<bool(const QString&)>& make)
{
    const std::optional<PhraseMatch> match = commandPhraseMatch(phrases, text);
    if (!match)
        return std::nullopt;
    // Everything before the phrase is dropped.
    const QString content = text.mid(match->end).trimmed();
    if (content.isEmpty() || !make(content))
        return std::nullopt;
    return QString();
}
