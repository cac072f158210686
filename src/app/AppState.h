#pragma once

#include <QMetaType>
#include <QString>

// The state of the dictation: nothing under way, recording, processing the recording, the text
// just delivered, or the text of a failure. Two states are equal when they are the same case and,
// for success and error, carry the same text.
class AppState {
public:
    enum class Case { idle, recording, processing, success, error };

    AppState() = default;
    static AppState idle() { return AppState(Case::idle, {}); }
    static AppState recording() { return AppState(Case::recording, {}); }
    static AppState processing() { return AppState(Case::processing, {}); }
    static AppState success(const QString& text) { return AppState(Case::success, text); }
    static AppState error(const QString& message) { return AppState(Case::error, message); }

    Case kind() const { return m_case; }
    // The delivered text of success, the user-facing message of error; empty otherwise.
    const QString& text() const { return m_text; }

    bool is(Case value) const { return m_case == value; }
    // idle, success or error: a press or a toggle starts a new recording.
    bool isAtRest() const { return m_case == Case::idle || m_case == Case::success || m_case == Case::error; }

    bool operator==(const AppState& other) const = default;

private:
    AppState(Case kind, QString text)
        : m_case(kind)
        , m_text(std::move(text))
    {
    }

    Case m_case = Case::idle;
    QString m_text;
};

Q_DECLARE_METATYPE(AppState)
