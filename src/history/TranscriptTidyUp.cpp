/*
 * Builds the chat requests for tidying up a transcript. splitIntoChunks cuts the text at paragraph
 * breaks into pieces of bounded word count. speakerInstructions turns label-to-name pairs into
 * rename lines. prompt joins a fixed rule preamble, a title rule that depends on the chunk's
 * position, the rename lines and the chunk into one request. The functions keep no state: a caller
 * splits first, then prompts each chunk with its 1-based part number and the chunk count.
 */
#include "history/TranscriptTidyUp.h"

namespace TranscriptTidyUp {

namespace {

const QString paragraphSeparator = QStringLiteral("\n\n");

// Only single spaces separate words, so tabs and newlines inside a paragraph do not, and "a\nb"
// counts as one word.
int wordCount(const QString& paragraph)
{
    return static_cast<int>(paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Only blanks and tabs are stripped, so a name made only of newlines still counts as not blank.
QString trimmedHorizontally(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

const QString plainPreamble = QStringLiteral(
    "Format the following transcription. You MUST keep ALL content — do not remove, summarise, or shorten ANY sentences.\n\n"
    "CRITICAL RULES:\n"
    "- PRESERVE every single sentence and every piece of information. Do NOT delete or skip any content.\n"
    "- The output must be the SAME LENGTH or longer than the input. If your output is shorter, you have removed content.\n"
    "- Fix punctuation, capitalise properly, and break into natural sentences.\n"
    "- Break into clear paragraphs at natural topic changes.\n"
    "- Fix obvious transcription errors (e.g. wrong homophones) but do not change meaning or remove words.\n");

const QString speakerPreamble = QStringLiteral(
    "Format the following transcription. You MUST keep ALL content — do not remove, summarise, or shorten ANY sentences.\n\n"
    "CRITICAL RULES:\n"
    "- PRESERVE every single sentence and every piece of information. Do NOT delete or skip any content.\n"
    "- The output must be the SAME LENGTH or longer than the input. If your output is shorter, you have removed content.\n"
    "- Fix punctuation, capitalise properly, and break into natural sentences.\n"
    "- Keep the speaker labels and the order of speech exactly as they are.\n"
    "- Keep the timestamps in [M:SS] format at the start of each speaker turn.\n"
    "- Make each speaker turn a clear paragraph.\n"
    "- Fix obvious transcription errors (e.g. wrong homophones) but do not change meaning or remove words.\n");

} // namespace

QStringList splitIntoChunks(const QString& text, int maxWords)
{
    QStringList chunks;
    QStringList current;
    int currentWords = 0;
    // Four newlines in a row give an empty paragraph of 0 words. It is kept, so joining a chunk
    // with "\n\n" restores the original separators.
    for (const QString& paragraph : text.split(paragraphSeparator)) {
        const int words = wordCount(paragraph);
        // A chunk is only closed when it already holds something, so a single paragraph over
        // maxWords becomes a chunk on its own. With 1500, paragraphs of 1000, 600 and 400 words
        // give chunks of 1000 and 1000 words.
        if (!current.isEmpty() && currentWords + words > maxWords) {
            chunks.append(current.join(paragraphSeparator));
            current.clear();
            currentWords = 0;
        }
        current.append(paragraph);
        currentWords += words;
    }
    // The last chunk is appended unconditionally, so an empty text yields one empty chunk.
    chunks.append(current.join(paragraphSeparator));
    return chunks;
}

QString speakerInstructions(const QList<QPair<QString, QString>>& speakerNames)
{
    QString lines;
    for (const auto& [label, name] : speakerNames) {
        if (trimmedHorizontally(name).isEmpty())
            continue;
        // The name is inserted as typed, with any surrounding blanks; the trimming above only
        // decides whether to skip it.
        lines += QStringLiteral("- Replace \"") + label + QStringLiteral("\" with \"") + name + QStringLiteral("\"\n");
    }
    return lines;
}

QString prompt(const QString& chunk, int part, int partCount, bool hasSpeakers, const QString& speakerInstructions)
{
    QString text = hasSpeakers ? speakerPreamble : plainPreamble;
    // Only part 1 asks for a title, so in a multi-part tidy-up only the first chunk's answer
    // starts with one.
    text += part == 1 ? QStringLiteral("- Add a brief title on the FIRST line only.") : QStringLiteral("- Do NOT add a title — this is a continuation.");
    // The rename heading appears only with speakers and non-empty instructions; without speakers
    // the instructions are ignored.
    if (hasSpeakers) {
        text += QStringLiteral("\n");
        if (!speakerInstructions.isEmpty())
            text += QStringLiteral("- Replace speaker names as follows:\n") + speakerInstructions;
    }
    text += QStringLiteral("\n\nDo NOT add commentary. Return ONLY the formatted transcription.\n");
    // A single-chunk request carries no part note.
    if (partCount > 1)
        text += QStringLiteral("\nThis is part %1 of %2. Include ALL content from this part.").arg(part).arg(partCount);
    text += QStringLiteral("\n\nRaw transcription:\n\n");
    text += chunk;
    return text;
}

} // namespace TranscriptTidyUp
