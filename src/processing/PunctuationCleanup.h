#pragma once

#include <QString>

// Repairs spacing around punctuation and brackets in a finished dictation: doubled or stray
// periods and commas, blanks before . , ; : ? ! and closing brackets, blanks after opening
// brackets, runs of blanks. An ellipsis "..." stays, and so do line breaks: a run of white space
// that holds a blank line becomes one blank line, one holding a single line break becomes that line
// break, any other run one blank. The result is trimmed. With `skip` the text comes back as given.
QString cleanUpPunctuation(const QString& text, bool skip = false);
