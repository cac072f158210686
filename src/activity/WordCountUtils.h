#pragma once

#include <QString>

// Counting the words of a dictation.
class WordCountUtils {
public:
    // The word segments of the text by Unicode word boundaries (white space and punctuation
    // between words are not words); a text that is empty after trimming has 0 words.
    static qint64 countWords(const QString& text);
};
