#pragma once

#include <QString>

// A quotation the chat model gives, as the meeting's own texts are searched for it: its words in
// order, ignoring case, punctuation, straight or curly apostrophes and quotation marks, and spacing
// (the words of MeetingGroundedReport::normalized on both sides). Every check of a quotation
// against a transcript passage or a document page goes through it, so a true quote holds whatever
// source it is given to, and one that differs only in its apostrophe is not called invented.
class MeetingQuoteSearch {
public:
    explicit MeetingQuoteSearch(const QString& quote);

    // Whether `text` holds the quotation. One without any letter or digit is found nowhere.
    bool isIn(const QString& text) const;

private:
    QString m_words;
    // Its longest word: a text whose lower case lacks it cannot hold the quotation, and is passed
    // over before it is normalised, which costs far more (a long transcript has many passages).
    QString m_longest;
};
