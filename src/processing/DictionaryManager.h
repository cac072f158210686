#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class NotificationCenter;
class UserDefaults;

// Puts the personal dictionary to work:
// - correctDictionaryWords() turns a word, or a short run of words, that is spelled like a
//   dictionary word or close to it into the dictionary word exactly as the user wrote it;
// - getWhisperPrompt() builds a vocabulary prompt (command phrases, dictionary words, replacement
//   inputs; at most 1000 characters) for recognisers that take one. It is cached until one of the
//   dictionary, replacement, notes, tools or task-list notifications arrives.
//
// The matching itself is DictionaryMatcher's; this class reads the stored words and hands them to it.
// The prompt is built and invalidated on the main thread; the correction may run on any thread.
class DictionaryManager : public QObject {
    Q_OBJECT
public:
    DictionaryManager(UserDefaults& defaults, NotificationCenter& center, QObject* parent = nullptr);
    ~DictionaryManager() override;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static DictionaryManager& shared();

    QString getWhisperPrompt();
    bool hasCachedPrompt() const { return m_cachedPrompt.has_value(); }

    // Corrects `text` towards the dictionary stored in the application's user defaults (only
    // src/app/ calls it), or in `defaults`.
    static QString correctDictionaryWords(const QString& text);
    static QString correctDictionaryWords(const QString& text, const UserDefaults& defaults);

    // The stored dictionary words, trimmed, empty ones dropped. An unreadable store has none.
    static QStringList dictionaryWords(const UserDefaults& defaults);
    // The stored replacement inputs that may serve as recogniser keywords.
    static QStringList replacementKeywords(const UserDefaults& defaults);

private:
    QString buildPrompt() const;

    UserDefaults& m_defaults;
    NotificationCenter& m_center;
    QList<quint64> m_observerTokens;
    std::optional<QString> m_cachedPrompt;
};
