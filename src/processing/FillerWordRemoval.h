#pragma once

#include <QString>

// Strips spoken fillers ("um", "you know", "basically", ...) that stand as whole words, together
// with a comma right after them and the white space that follows; "like" only at the start, after
// a comma, or after "so", "and", "but" or "well". Then squeezes double blanks, trims, and
// capitalises the first character and every character that starts a sentence after . ! or ?.
QString removeFillerWords(const QString& text);
