/*
 * Cleans the spacing around punctuation by running a fixed table of regular-expression rules over
 * the text, one after another, and then trimming the result. The rule texts are compiled once, on
 * first use, into a static list. A rule either collapses a white-space run according to how many
 * line breaks it holds, or replaces its match with fixed text unless that match spans a blank
 * line. Each rule sees the previous rule's output, so "a . , b" becomes "a , b" through the second
 * rule and then "a, b" through the "\s+," rule.
 */
#include "processing/PunctuationCleanup.h"

#include "processing/TextPatterns.h"

#include <QList>
#include <QRegularExpression>

namespace {

// literal replaces a match with the rule's fixed text, except where the match holds a blank line;
// whitespaceRun works out its own replacement from the line breaks in the run, so its replacement
// text goes unused.
enum class RuleKind {
    literal,
    whitespaceRun,
};

// The source form of a rule: a raw UTF-8 pattern, its replacement and the way it is applied.
struct RuleText {
    const char* pattern;
    const char* replacement;
    RuleKind kind;
};

// In this order.
const RuleText kRules[] = {
    {R"(\.\s+\.)", ".", RuleKind::literal},
    {R"(\.\s+,)", ",", RuleKind::literal},
    {R"(,\s+\.)", ".", RuleKind::literal},
    // Exactly two periods become one; an ellipsis (three or more) is left alone.
    {R"((?<!\.)\.\.(?!\.))", ".", RuleKind::literal},
    {R"(\s{2,})", "", RuleKind::whitespaceRun},
    {R"(\s+\.)", ".", RuleKind::literal},
    {R"(\s+,)", ",", RuleKind::literal},
    {R"(\s+;)", ";", RuleKind::literal},
    {R"(\s+:)", ":", RuleKind::literal},
    {R"(\s+\?)", "?", RuleKind::literal},
    {R"(\s+!)", "!", RuleKind::literal},
    {R"(\(\s+)", "(", RuleKind::literal},
    {R"(\s+\))", ")", RuleKind::literal},
    {R"(\[\s+)", "[", RuleKind::literal},
    {R"(\s+\])", "]", RuleKind::literal},
    {R"(\{\s+)", "{", RuleKind::literal},
    {R"(\s+\})", "}", RuleKind::literal},
};

// A rule after compilation; the kinds keep their table order.
struct CompiledRule {
    QRegularExpression pattern;
    QString replacement;
    RuleKind kind;
};

const QList<CompiledRule>& compiledRules()
{
    // The static local is built once, on the first call. A pattern that fails to compile is
    // dropped from the list, so a broken entry in kRules silently removes that one rule.
    static const QList<CompiledRule> rules = [] {
        QList<CompiledRule> list;
        for (const RuleText& text : kRules) {
            QRegularExpression pattern = TextPatterns::compile(QString::fromUtf8(text.pattern));
            if (pattern.isValid())
                list.append(CompiledRule{pattern, QString::fromUtf8(text.replacement), text.kind});
        }
        return list;
    }();
    return rules;
}

// Counts \n, U+2028, U+2029, \v and \f as one break each, and a \r only when no \n follows it, so
// "\r\n" counts once; for example, " \r\n \n" gives 2.
int lineBreaks(QStringView run)
{
    int count = 0;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const char16_t c = run[i].unicode();
        if (c == u'\n' || c == u'\u2028' || c == u'\u2029' || c == u'\v' || c == u'\f')
            ++count;
        else if (c == u'\r' && (i + 1 == run.size() || run[i + 1] != u'\n'))
            ++count;
    }
    return count;
}

QString collapseWhitespaceRuns(const QString& text, const QRegularExpression& pattern)
{
    return TextPatterns::replaceAll(text, pattern, [](const QRegularExpressionMatch& match) {
        // For example, " \n\n  " (2 breaks) becomes "\n\n", " \n " becomes "\n", and "   " becomes
        // a single blank.
        const int breaks = lineBreaks(match.capturedView());
        return breaks >= 2 ? QStringLiteral("\n\n") : breaks == 1 ? QStringLiteral("\n") : QStringLiteral(" ");
    });
}

// A rule's match that holds a blank line (two line breaks or more) is left as it is: blank lines
// between paragraphs survive every rule, not only the one that collapses whitespace runs.
QString replaceKeepingBlankLines(const QString& text, const CompiledRule& rule)
{
    return TextPatterns::replaceAll(text, rule.pattern, [&rule](const QRegularExpressionMatch& match) {
        // For example, with the "\s+\." rule, "end  ." becomes "end.", but the match "\n\n." in
        // "end\n\n." is kept as it stands.
        return lineBreaks(match.capturedView()) >= 2 ? match.captured() : rule.replacement;
    });
}

} // namespace

QString cleanUpPunctuation(const QString& text, bool skip)
{
    // With skip set, the text is returned as given and is not trimmed.
    if (skip)
        return text;
    QString result = text;
    for (const CompiledRule& rule : compiledRules()) {
        if (rule.kind == RuleKind::whitespaceRun)
            result = collapseWhitespaceRuns(result, rule.pattern);
        else
            result = replaceKeepingBlankLines(result, rule);
    }
    // Trimming also removes any line breaks that were kept at either end.
    return result.trimmed();
}
