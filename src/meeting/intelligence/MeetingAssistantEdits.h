#pragma once

#include "meeting/intelligence/MeetingReplyContracts.h"
#include "meeting/model/MeetingSession.h"

#include <QByteArray>
#include <QString>

#include <exception>

// The plan edits a chat reply proposes, checked against the facilitator's own request, the
// meeting as it was when the request went out, and the plan's limits, then applied all at once or
// not at all.
namespace MeetingAssistantActions {

// Why an edit was refused; its text says that nothing was changed.
class ActionError : public std::exception {
public:
    enum class Kind { invalid, notRequested, stale };

    static ActionError invalid(const QString& reason);
    static ActionError notRequested();
    static ActionError stale();

    Kind kind() const { return m_kind; }
    // For `invalid`: the lower-case clause that says why.
    const QString& reason() const { return m_reason; }
    QString localizedDescription() const;
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    ActionError(Kind kind, QString reason);

    Kind m_kind;
    QString m_reason;
    QByteArray m_utf8;
};

// The reasons of ActionError::invalid, numbered from 1 as the checks run (1: repeated slide
// identifiers in the plan ... 15: a changed order that was not asked for).
QString invalidReason(int number);

inline constexpr int maximumEdits = 100;
inline constexpr int maximumSlides = 100;
inline constexpr int titleLimit = 180;
inline constexpr int questionLimit = 1800;
inline constexpr int detailLimit = 6000;

struct EditOutcome {
    bool changed = false;
    QString summary;
};

// Applies the reply's edits and order to `session` when `request` (the message that was sent
// for this reply) asked for each kind of change, `snapshot` (the meeting when it was sent) still
// has the same edit context, and every identifier and limit checks out. Throws ActionError and
// leaves `session` exactly as it was; with `changed` false it is untouched as well.
EditOutcome applyEdits(const MeetingChatResponse& reply, MeetingSession& session, const QString& request, const MeetingSession& snapshot);

// The text trimmed; throws ActionError::invalid (reason 8) when it is longer than `limit`
// characters or, when `required`, empty.
QString validatedField(const QString& text, int limit, bool required);

} // namespace MeetingAssistantActions
