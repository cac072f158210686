// The wake-word phrases and the system prompts of the parser's chat requests.
#include "processing/ParserService.h"

// The function-local static is built once, on the first call, and returned by reference. The four
// variants differ only in commas after the wake word and after the verb. commandPhraseMatch
// lower-cases and escapes each one, so a variant is matched as literal text followed by optional
// separators.
const QStringList& ParserService::createNotePhrases()
{
    static const QStringList phrases{QStringLiteral("talvo create note"), QStringLiteral("talvo, create note"),
                                     QStringLiteral("talvo create, note"), QStringLiteral("talvo, create, note")};
    return phrases;
}

const QStringList& ParserService::copyNotePhrases()
{
    static const QStringList phrases{QStringLiteral("talvo copy note"), QStringLiteral("talvo, copy note"),
                                     QStringLiteral("talvo copy, note"), QStringLiteral("talvo, copy, note")};
    return phrases;
}

const QStringList& ParserService::insertNotePhrases()
{
    static const QStringList phrases{QStringLiteral("talvo insert note"), QStringLiteral("talvo, insert note"),
                                     QStringLiteral("talvo insert, note"), QStringLiteral("talvo, insert, note")};
    return phrases;
}

// runCreateCommand tries these through commandPhraseMatch. The text after the matched phrase and
// its separators becomes the task content.
const QStringList& ParserService::createTaskPhrases()
{
    static const QStringList phrases{QStringLiteral("talvo create task"), QStringLiteral("talvo, create task"),
                                     QStringLiteral("talvo create, task"), QStringLiteral("talvo, create, task")};
    return phrases;
}

// processTaskVoiceKeys sorts these by length and puts a task number after each one, such as "talvo
// insert task 2" or "talvo insert task two".
const QStringList& ParserService::insertTaskPhrases()
{
    static const QStringList phrases{QStringLiteral("talvo insert task"), QStringLiteral("talvo, insert task"),
                                     QStringLiteral("talvo insert, task"), QStringLiteral("talvo, insert, task")};
    return phrases;
}

// processToolCommands tries the variants in this order, and the first one that yields a query
// wins. toolQuery needs a space or punctuation on both sides, so "talvo edit" does not match
// inside "talvo, edit".
const QStringList& ParserService::aiEditPhrases()
{
    static const QStringList phrases{QStringLiteral("talvo, edit"), QStringLiteral("talvo edit")};
    return phrases;
}

// toolQuery walks this list once, in order, and strips each word that starts what is left of the
// query. A word earlier in the list is not checked again after a later one is removed. For
// example, "the what is x" loses only "the" and becomes "what is x".
const QStringList& ParserService::toolLeadInWords()
{
    static const QStringList words{
        QStringLiteral("what's"), QStringLiteral("what is"), QStringLiteral("whats"), QStringLiteral("tell me"),
        QStringLiteral("search for"), QStringLiteral("find"), QStringLiteral("about"), QStringLiteral("the"),
        QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("can you"), QStringLiteral("please"),
    };
    return words;
}

// The lines are joined with newlines, so the empty QString becomes a blank line after the first
// sentence. runAIEditRequest still passes the reply through stripCodeFences in case the model adds
// fences anyway.
const QString& ParserService::aiEditSystemPrompt()
{
    static const QString prompt = QStringList{
        QStringLiteral("You are a precise text editor. Your ONLY job is to edit the provided text according to the instruction and return the result."),
        QString(),
        QStringLiteral("CRITICAL RULES — follow these for ALL inputs (code AND prose):"),
        QStringLiteral("- Return ONLY the edited text. Nothing else."),
        QStringLiteral("- NO explanations, NO preamble, NO commentary, NO conversation."),
        QStringLiteral("- NO phrases like \"Here is...\", \"Sure!\", \"I've updated...\", \"Here's the edited version:\"."),
        QStringLiteral("- Do NOT repeat or reference the instruction in your output."),
        QStringLiteral("- Do NOT wrap output in markdown (no ```)."),
        QStringLiteral("- Do NOT add quotation marks around the result."),
        QStringLiteral("- If the input is code: preserve exact indentation, spacing, tabs, and newlines."),
        QStringLiteral("- If the input is prose: keep paragraph breaks and punctuation styles."),
        QStringLiteral("- If the instruction asks to add or change something, make that change and return the FULL edited text."),
        QStringLiteral("- Your response must be usable as a direct replacement for the original text with zero post-processing."),
    }.join(QLatin1Char('\n'));
    return prompt;
}

// The reply is asked to be a bare JSON object with the keys 'title' and 'voiceKey'.
const QString& ParserService::noteMetadataSystemPrompt()
{
    static const QString prompt = QStringLiteral(
        "You are a helpful assistant. Generate a short, descriptive title (max 5 words) and a unique voice key (1-3 words) for the "
        "following note content. Return ONLY a valid JSON object with keys 'title' and 'voiceKey', no markdown formatting.");
    return prompt;
}

// generateTaskTitle sends this as the system message with the task content as the user message.
// applyGeneratedTaskTitle uses the whole reply as the title, and keeps the spoken content when the
// request fails.
const QString& ParserService::taskTitleSystemPrompt()
{
    static const QString prompt = QStringLiteral(
        "You are a task management assistant. Generate a concise, actionable title for the following task content. Return ONLY the "
        "title, no quotes or markdown.");
    return prompt;
}
