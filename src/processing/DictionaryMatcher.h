#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The fuzzy matching behind the dictionary correction: a word, or a short run of words, of a text
// that is spelled like a dictionary word or close to it becomes the dictionary word exactly as the
// user wrote it. A plain value: it holds the prepared words and nothing else, so it may be used
// on any thread.
//
// The text is cut into pieces at white space and punctuation; each word piece (and, for words of
// several parts such as "OpenAI" or "New York", each run of that many word pieces of one line
// joined) is compared with the word in lower case. White space is never a word, and line breaks
// stay as they came. Equal spellings match; otherwise both need 3 or more
// characters, lengths within 2 (keys under 6 characters) or a third of the key, and an edit
// distance of at most (key length + 2) / 3. Lengths count characters as the user sees them.
class DictionaryMatcher {
public:
    // One dictionary word, prepared for the word pass (defined with the matching itself).
    struct PreparedWord;

    // Prepares `words` as stored: each is trimmed, and words under 3 characters are left out.
    explicit DictionaryMatcher(const QStringList& words);
    ~DictionaryMatcher();
    DictionaryMatcher(DictionaryMatcher&&) noexcept;
    DictionaryMatcher& operator=(DictionaryMatcher&&) noexcept;

    bool isEmpty() const { return m_words.empty(); }

    // Applies the words in order, each to the result of the one before.
    QString correct(const QString& text) const;

    // The Levenshtein distance over characters (grapheme clusters).
    static int editDistance(const QString& a, const QString& b);

private:
    std::vector<PreparedWord> m_words;
};
