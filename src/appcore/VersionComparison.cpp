#include "appcore/VersionComparison.h"

#include <QList>

namespace {

struct Token {
    bool numeric = false;
    QString text; // digits without leading zeros ("" stands for 0), or the letters
};

QList<Token> tokenize(const QString& version)
{
    QList<Token> tokens;
    int index = 0;
    const int length = static_cast<int>(version.size());
    while (index < length) {
        const QChar c = version.at(index);
        if (c.isDigit()) {
            int end = index;
            while (end < length && version.at(end).isDigit())
                ++end;
            QString digits = version.mid(index, end - index);
            int firstNonZero = 0;
            while (firstNonZero < digits.size() && digits.at(firstNonZero) == QLatin1Char('0'))
                ++firstNonZero;
            tokens.append({true, digits.mid(firstNonZero)});
            index = end;
        } else if (c.isLetter()) {
            int end = index;
            while (end < length && version.at(end).isLetter())
                ++end;
            tokens.append({false, version.mid(index, end - index).toLower()});
            index = end;
        } else {
            ++index; // a separator
        }
    }
    return tokens;
}

int compareNumbers(const QString& a, const QString& b)
{
    // Both are digit runs without leading zeros: the longer is the larger, else the text order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The order of the version that goes on with `rest` against the one that ended: trailing zeros
// change nothing, a number makes it newer, letters (a pre-release) make it older.
int compareRemainder(const QList<Token>& rest, qsizetype from)
{
    for (qsizetype i = from; i < rest.size(); ++i) {
        if (!rest.at(i).numeric)
            return -1;
        if (!rest.at(i).text.isEmpty())
            return 1;
    }
    return 0;
}

} // namespace

int compareVersions(const QString& a, const QString& b)
{
    const QList<Token> left = tokenize(a);
    const QList<Token> right = tokenize(b);
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const Token& l = left.at(i);
        const Token& r = right.at(i);
        if (l.numeric && r.numeric) {
            if (const int order = compareNumbers(l.text, r.text))
                return sign(order);
        } else if (!l.numeric && !r.numeric) {
            if (const int order = l.text.compare(r.text))
                return sign(order);
        } else {
            // "1.0.1" against "1.0b": the number is the later release.
            return l.numeric ? 1 : -1;
        }
    }
    if (left.size() > common)
        return compareRemainder(left, common);
    if (right.size() > common)
        return -compareRemainder(right, common);
    return 0;
}
