#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A text seen as the characters a reader perceives (extended grapheme clusters), the unit in which
// the meeting code counts lengths and makes cuts. Text made only of characters below U+0300 (no
// combining marks, no surrogates) has one character per UTF-16 unit apart from CR LF pairs, and is
// handled without the boundary finder.
class GraphemeText {
public:
    explicit GraphemeText(const QString& text);

    const QString& text() const { return m_text; }
    qsizetype count() const { return m_count; }
    // The UTF-16 offset where character `index` starts; count() gives the text's size.
    qsizetype offset(qsizetype index) const;
    // Characters [from, to).
    QStringView slice(qsizetype from, qsizetype to) const;
    // Whether character `index` is white space (its first code point is; line breaks included).
    bool isWhitespace(qsizetype index) const;
    // Whether character `index` is a line feed on its own (a CR LF pair is one other character).
    bool isLoneLineFeed(qsizetype index) const;

    // Whether every character is one UTF-16 unit (then counts and offsets are unit counts).
    bool isSimple() const { return m_simple; }

    static qsizetype length(QStringView text);
    // The first `limit` characters of the text (all of it when shorter), without an ellipsis.
    static QString prefix(const QString& text, qsizetype limit);

private:
    QString m_text;
    qsizetype m_count = 0;
    bool m_simple = true;      // one character per unit
    QList<qsizetype> m_starts; // unit offsets of every character plus the end, when not simple
};
