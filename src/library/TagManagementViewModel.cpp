/*
 * Drives the tag sheet by turning editor and confirmation actions into store calls, and by
 * tracking the open add editor, the edited tag and the tag awaiting deletion. The store's
 * tagsChanged is forwarded, so the list shown always comes from the store after its reload. The
 * draft is filled by beginEdit and reset only after a successful add; a failed store call leaves
 * the editors and the draft as they were.
 */
#include "library/TagManagementViewModel.h"

#include "library/TagsManager.h"

#include <QUuid>

#include <utility>

TagManagementViewModel::TagManagementViewModel(TagsManager& tags, Clock clock, QObject* parent)
    : QObject(parent)
    , m_tags(tags)
    , m_clock(std::move(clock))
{
    connect(&m_tags, &TagsManager::tagsChanged, this, &TagManagementViewModel::tagsChanged);
}

QList<Tag> TagManagementViewModel::tags() const
{
    return m_tags.tags();
}

QString TagManagementViewModel::deleteConfirmationMessage() const
{
    if (!m_tagToDelete)
        return QString();
    return QStringLiteral("Are you sure you want to delete '") + m_tagToDelete->name
        + QStringLiteral("'? This will remove it from all notes and tasks.");
}

void TagManagementViewModel::beginAdd()
{
    setShowingAddTag(true);
}

void TagManagementViewModel::addTag(const QString& name, const QString& icon, const QString& color)
{
    const QDateTime now = m_clock();
    // A new tag gets a fresh random id and the same clock time for creation and update.
    const Tag tag{QUuid::createUuid(), name, icon, color, now, now};
    if (m_tags.createTag(tag))
        m_draft.reset();
}

void TagManagementViewModel::closeAddEditor()
{
    setShowingAddTag(false);
}

void TagManagementViewModel::beginEdit(const Tag& tag)
{
    setEditingTag(tag);
    m_draft.setName(tag.name);
    m_draft.setIcon(tag.icon);
    m_draft.setColor(tag.color);
}

void TagManagementViewModel::saveEdit(const QString& name, const QString& icon, const QString& color)
{
    if (!m_editingTag)
        return;
    // Starts from the tag as it was when editing began, so the id and creation time stay; the
    // store then writes its own clock time as the update time.
    Tag changed = *m_editingTag;
    changed.name = name;
    changed.icon = icon;
    changed.color = color;
    changed.updatedAt = m_clock();
    if (m_tags.updateTag(changed))
        setEditingTag(std::nullopt);
}

void TagManagementViewModel::closeEditEditor()
{
    setEditingTag(std::nullopt);
}

void TagManagementViewModel::requestDelete(const Tag& tag)
{
    m_tagToDelete = tag;
    m_showingDeleteConfirmation = true;
    emit deleteConfirmationChanged();
}

void TagManagementViewModel::confirmDelete()
{
    if (!m_tagToDelete)
        return;
    // The tag is copied and the pending one cleared before the store call, so the message is
    // already empty when the store's reload signals.
    const Tag tag = *m_tagToDelete;
    m_tagToDelete.reset();
    emit deleteConfirmationChanged();
    m_tags.deleteTag(tag);
}

void TagManagementViewModel::closeDeleteConfirmation()
{
    if (!m_showingDeleteConfirmation)
        return;
    m_showingDeleteConfirmation = false;
    emit deleteConfirmationChanged();
}

void TagManagementViewModel::setShowingAddTag(bool showing)
{
    if (m_showingAddTag == showing)
        return;
    m_showingAddTag = showing;
    emit showingAddTagChanged();
}

void TagManagementViewModel::setEditingTag(const std::optional<Tag>& tag)
{
    // Clearing when nothing is being edited is silent; setting a tag always signals, even when it
    // is the same tag.
    if (!tag && !m_editingTag)
        return;
    m_editingTag = tag;
    emit editingTagChanged();
}

#include "moc_TagManagementViewModel.cpp"
