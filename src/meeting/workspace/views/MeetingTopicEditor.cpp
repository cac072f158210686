/*
 * A window-modal sheet that adds, edits or deletes one discussion point of the controller's
 * meeting. openFor loads a point, or blanks the fields for a new one, and records which point is
 * being edited in m_editingTopicID. savePoint and deletePoint act on that id. They change the
 * meeting through publish, which copies the controller's session, applies one change and hands it
 * back with setSession. Each then starts a background save and accepts the sheet. A new point goes
 * through the controller's addTopic instead, and its context is written afterwards. Save stays
 * disabled while the title is blank.
 */
#include "meeting/workspace/views/MeetingTopicEditor.h"

#include "meeting/controller/MeetingSessionController.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/OutlinedCard.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

MeetingTopicEditor::MeetingTopicEditor(MeetingSessionController& controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("meeting.topic.editor"));
    setWindowTitle(QStringLiteral("Discussion point"));
    // Window-modal: the sheet blocks only the window it is parented to, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    m_heading = new KitLabel(QStringLiteral("Add discussion point"), AppTheme::font(20, QFont::DemiBold), LoftPalette::primaryText(), this);
    layout->addWidget(m_heading);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("meeting.topic.editor.title"));
    m_title->setPlaceholderText(QStringLiteral("Section title"));
    m_title->setAccessibleName(QStringLiteral("Section title"));
    layout->addWidget(OutlinedCard::formTextField(m_title, this));
    m_question = new QLineEdit(this);
    m_question->setObjectName(QStringLiteral("meeting.topic.editor.question"));
    m_question->setPlaceholderText(QStringLiteral("Question or opening prompt (optional)"));
    m_question->setAccessibleName(QStringLiteral("Question or opening prompt"));
    layout->addWidget(OutlinedCard::formTextField(m_question, this));

    auto* contextLabel = new KitLabel(QStringLiteral("Public discussion context"), AppTheme::font(11), LoftPalette::secondaryText(), this);
    layout->addWidget(contextLabel);
    auto* contextCard = new OutlinedCard(14, 12, this);
    m_detail = new QPlainTextEdit(contextCard);
    m_detail->setObjectName(QStringLiteral("meeting.topic.editor.context"));
    m_detail->setAccessibleName(QStringLiteral("Public discussion context"));
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->viewport()->setAutoFillBackground(false);
    m_detail->setFixedHeight(100);
    // Tab moves focus on to the buttons instead of typing a tab character into the context.
    m_detail->setTabChangesFocus(true);
    contextCard->contentLayout()->addWidget(m_detail);
    layout->addWidget(contextCard);

    auto* footnote = new KitLabel(QStringLiteral("The title, question and discussion context appear on the shareable presentation. "
                                                 "Private notes remain in the workspace."),
                                  AppTheme::font(11), LoftPalette::secondaryText(), this);
    footnote->setWordWrap(true);
    layout->addWidget(footnote);

    auto* buttons = new QHBoxLayout;
    m_cancel = new LoftPillButton(QStringLiteral("Cancel"), QString(), false, false, this);
    m_cancel->setObjectName(QStringLiteral("meeting.topic.editor.cancel"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_delete = new QPushButton(QStringLiteral("Delete point"), this);
    m_delete->setObjectName(QStringLiteral("meeting.topic.editor.delete"));
    // A QPushButton in a dialog is auto-default unless told otherwise, so Return could trigger
    // Delete; turning that off leaves Return to the line edits' own handlers.
    m_delete->setAutoDefault(false);
    m_delete->setFlat(true);
    connect(m_delete, &QPushButton::clicked, this, &MeetingTopicEditor::deletePoint);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    m_save = new LoftPillButton(QStringLiteral("Save point"), QString(), true, false, this);
    m_save->setObjectName(QStringLiteral("meeting.topic.editor.save"));
    connect(m_save, &QAbstractButton::clicked, this, &MeetingTopicEditor::savePoint);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    // Return in either line saves when it may; Escape cancels (QDialog::reject).
    connect(m_title, &QLineEdit::returnPressed, this, [this] {
        // The enabled check keeps Return in a blank title from saving; savePoint checks the title
        // again as well.
        if (m_save->isEnabled())
            savePoint();
    });
    connect(m_question, &QLineEdit::returnPressed, this, [this] {
        if (m_save->isEnabled())
            savePoint();
    });
    // Only the title decides whether Save is enabled; the question and context may stay empty. The
    // call below sets the starting state, which is disabled because the title starts empty.
    connect(m_title, &QLineEdit::textChanged, this, &MeetingTopicEditor::updateSaveEnabled);
    updateSaveEnabled();
}

void MeetingTopicEditor::openFor(const std::optional<MeetingTopic>& topic)
{
    // This id is what savePoint and deletePoint act on; a new point leaves it empty, which also
    // hides Delete below.
    m_editingTopicID = topic ? std::optional<QUuid>(topic->id) : std::nullopt;
    m_title->setText(topic ? topic->title : QString());
    m_question->setText(topic ? topic->question : QString());
    m_detail->setPlainText(topic ? topic->detail : QString());
    m_heading->setText(topic ? QStringLiteral("Edit discussion point") : QStringLiteral("Add discussion point"));
    m_delete->setVisible(topic.has_value());
    updateSaveEnabled();
    // A sheet is a window of its own: each opening takes the appearance of the window it covers,
    // which the user may have switched since the last.
    if (parentWidget())
        KitAppearance::apply(this, KitPainter::appearance(parentWidget()));
    // QDialog::open returns at once; the outcome arrives later through accept or reject from the
    // buttons.
    open();
    m_title->setFocus();
}

void MeetingTopicEditor::updateSaveEnabled()
{
    // Whitespace counts as blank: a title of three spaces trims to empty and disables Save.
    m_save->setEnabled(!m_title->text().trimmed().isEmpty());
}

void MeetingTopicEditor::publish(const std::function<void(MeetingSession&)>& change)
{
    // The session is copied into a local value, changed, and given back whole, so each call
    // publishes one complete session to the controller.
    MeetingSession session = m_controller.session();
    change(session);
    m_controller.setSession(std::move(session));
}

void MeetingTopicEditor::savePoint()
{
    // The same blank-title rule as the Save button, for callers that reach savePoint without it.
    if (m_title->text().trimmed().isEmpty())
        return;
    const QString title = m_title->text();
    const QString question = m_question->text();
    const QString detail = m_detail->toPlainText();
    // Looks up the edited point by id in the controller's current list; -1 means it is no longer
    // there.
    auto indexOf = [this](const QUuid& id) -> qsizetype {
        const QList<MeetingTopic>& topics = m_controller.session().topics;
        for (qsizetype i = 0; i < topics.size(); ++i)
            if (topics[i].id == id)
                return i;
        return -1;
    };
    // A point deleted while the sheet was open gives -1 here and is saved as a new point. Example:
    // the sheet edits point B, B is removed elsewhere, and Save adds a new point with the typed
    // values.
    const qsizetype index = m_editingTopicID ? indexOf(*m_editingTopicID) : -1;
    if (index >= 0) {
        // An edit keeps the whole title: only a new point is cut to the controller's limits.
        const QUuid id = *m_editingTopicID;
        // Each edit call publishes a separate session, so the title, question and context arrive
        // as three successive changes; the id search stops at the first match.
        auto edit = [&](const std::function<void(MeetingTopic&)>& change) {
            publish([&](MeetingSession& session) {
                for (MeetingTopic& topic : session.topics)
                    if (topic.id == id)
                        return change(topic);
            });
        };
        edit([&](MeetingTopic& topic) { topic.title = title.trimmed(); });
        edit([&](MeetingTopic& topic) { topic.question = question.trimmed(); });
        edit([&](MeetingTopic& topic) { topic.detail = detail; });
    } else {
        // These are the ids present before addTopic. The first id afterwards that is not among
        // them is taken as the added point and gets the typed context. If addTopic adds nothing,
        // no id is new and the context is not written.
        QSet<QUuid> before;
        for (const MeetingTopic& topic : m_controller.session().topics)
            before.insert(topic.id);
        m_controller.addTopic(title, question);
        for (const MeetingTopic& topic : m_controller.session().topics) {
            if (before.contains(topic.id))
                continue;
            const QUuid id = topic.id;
            publish([&](MeetingSession& session) {
                for (MeetingTopic& t : session.topics)
                    if (t.id == id)
                        return void(t.detail = detail);
            });
            break;
        }
    }
    // Both paths end with a background save and close the sheet as accepted.
    m_controller.saveInBackground();
    accept();
}

void MeetingTopicEditor::deletePoint()
{
    // Nothing to delete when the sheet was opened for a new point.
    if (!m_editingTopicID)
        return;
    const QUuid id = *m_editingTopicID;
    // Read before the removal, because the point is gone from the session afterwards.
    const bool wasCurrent = m_controller.session().currentTopicID == id;
    // Deleting a point also marks the meeting's discussion plan as prepared, in its own publish
    // before the removal.
    publish([](MeetingSession& session) { session.hasPreparedDiscussionPlan = true; });
    publish([&](MeetingSession& session) {
        session.topics.removeIf([&](const MeetingTopic& topic) { return topic.id == id; });
    });
    // The current point moves only when the deleted one was current, to the first point left or to
    // none. Example: with points A, B and C and B current, deleting B makes A current.
    if (wasCurrent)
        publish([](MeetingSession& session) {
            session.currentTopicID = session.topics.isEmpty() ? std::nullopt : std::optional<QUuid>(session.topics.first().id);
        });
    m_controller.saveInBackground();
    accept();
}

#include "moc_MeetingTopicEditor.cpp"
