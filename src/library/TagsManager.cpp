/*
 * Keeps the tags table, its note and task link tables and a cached list of all tags in step. Every
 * successful write reloads through invalidateCache() and then loadTags(), which emits tagsChanged;
 * otherwise a non-empty list is reused for thirty seconds. The constructor reads the set of
 * deleted default names from user defaults before the first load. That set is written back as
 * sorted compact JSON each time a name is added, and createMissingDefaultTags skips those names.
 */
#include "library/TagsManager.h"

#include "names/UserDefaultsKeys.h"
#include "notes/NotesManager.h"
#include "platform/EpochSeconds.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"
#include "tasks/TasksManager.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace {

// A row of the columns id, name, icon, color, created_at, updated_at, named in this order by
// every select of tags.
std::optional<Tag> tagFromRow(const SqlStatement& row)
{
    // Rows with a null id, name, icon or colour, or with an id that does not parse, are skipped
    // instead of failing the whole read.
    if (row.isNull(0) || row.isNull(1) || row.isNull(2) || row.isNull(3))
        return std::nullopt;
    const auto id = UuidText::parse(row.text(0));
    if (!id)
        return std::nullopt;
    return Tag{*id, row.text(1), row.text(2), row.text(3), EpochSeconds::toDate(row.real(4)), EpochSeconds::toDate(row.real(5))};
}

QList<Tag> readTags(SqlStatement& select)
{
    QList<Tag> tags;
    while (select.next()) {
        if (auto tag = tagFromRow(select))
            tags.append(std::move(*tag));
    }
    return tags;
}

// Whether less than `interval` has passed since `since` (invalid: the distant past).
bool within(const QDateTime& since, const QDateTime& now, qint64 interval)
{
    // Example: since 10:00:00, now 10:00:20 and interval 30000 give 20000 < 30000, so within; an
    // invalid since always answers false.
    return since.isValid() && since.msecsTo(now) < interval;
}

} // namespace

TagsManager::TagsManager(DatabaseManager& database, UserDefaults& defaults, Clock clock, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_defaults(defaults)
    , m_clock(std::move(clock))
{
    // The deleted-defaults set is read before the first tag load, which emits tagsChanged.
    loadDeletedDefaultTags();
    loadTags();
}

QList<Tag> TagsManager::fetchAllTags()
{
    auto lock = m_database.lock();
    SqlStatement select(m_database.db(), "SELECT id, name, icon, color, created_at, updated_at FROM tags ORDER BY name");
    return readTags(select);
}

bool TagsManager::executeStatement(const char* sql, const QUuid& id)
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), sql);
    // Ids are bound as upper-case text, the form every statement here uses for tag, note and task
    // ids.
    statement.bindText(1, UuidText::upper(id));
    return statement.exec();
}

void TagsManager::loadTags()
{
    // A call made while a load is still running does nothing.
    if (m_isLoading)
        return;
    const QDateTime time = now();
    // An empty list is always read again, so with no tags in the database every call queries.
    if (within(m_lastLoadTime, time, cacheValidityMilliseconds) && !m_tags.isEmpty())
        return;
    m_isLoading = true;
    m_tags = fetchAllTags();
    // The time taken before the read is stored, so the thirty seconds count from the start of this
    // load.
    m_lastLoadTime = time;
    m_isLoading = false;
    emit tagsChanged();
}

bool TagsManager::createTag(const Tag& tag)
{
    {
        auto lock = m_database.lock();
        SqlStatement insert(m_database.db(),
                            "INSERT INTO tags (id, name, icon, color, created_at, updated_at)\n"
                            "VALUES (?, ?, ?, ?, ?, ?)");
        insert.bindText(1, UuidText::upper(tag.id));
        insert.bindText(2, tag.name);
        insert.bindText(3, tag.icon);
        insert.bindText(4, tag.color);
        insert.bindDouble(5, EpochSeconds::fromDate(tag.createdAt));
        insert.bindDouble(6, EpochSeconds::fromDate(tag.updatedAt));
        // On a failed insert nothing is reloaded and no signal goes out.
        if (!insert.exec())
            return false;
    }
    invalidateCache();
    loadTags();
    return true;
}

bool TagsManager::updateTag(const Tag& tag)
{
    // The name the row has now: renaming a default tag counts as deleting that default, or the
    // next check would create it again beside the renamed one.
    std::optional<QString> storedName;
    {
        auto lock = m_database.lock();
        SqlStatement select(m_database.db(), "SELECT name FROM tags WHERE id = ?");
        select.bindText(1, UuidText::upper(tag.id));
        // An unknown id leaves storedName empty; the update below then changes no row and still
        // answers true.
        if (select.next() && !select.isNull(0))
            storedName = select.text(0);
    }
    {
        auto lock = m_database.lock();
        SqlStatement update(m_database.db(),
                            "UPDATE tags\n"
                            "SET name = ?, icon = ?, color = ?, updated_at = ?\n"
                            "WHERE id = ?");
        update.bindText(1, tag.name);
        update.bindText(2, tag.icon);
        update.bindText(3, tag.color);
        // The update time comes from this store's clock, not from tag.updatedAt.
        update.bindDouble(4, EpochSeconds::fromDate(now()));
        update.bindText(5, UuidText::upper(tag.id));
        if (!update.exec())
            return false;
    }
    // Names are compared without regard to case, so changing only the letter case is no rename;
    // the old stored name is the one marked deleted.
    if (storedName && storedName->toLower() != tag.name.toLower() && isDefaultTagName(*storedName))
        markDefaultTagAsDeleted(*storedName);
    invalidateCache();
    loadTags();
    return true;
}

bool TagsManager::isDefaultTagName(const QString& name) const
{
    const QString lowered = name.toLower();
    // The default set is built on each call, and only its names are compared.
    const QList<Tag> defaults = Tag::defaultTags(now());
    return std::any_of(defaults.cbegin(), defaults.cend(), [&](const Tag& d) { return d.name.toLower() == lowered; });
}

bool TagsManager::deleteTag(const Tag& tag)
{
    // The default is marked deleted before any row goes, so it stays marked even when the deletes
    // below fail.
    if (isDefaultTagName(tag.name))
        markDefaultTagAsDeleted(tag.name);

    {
        auto lock = m_database.lock();
        // The link deletes' results are ignored; only deleting the tag row decides the answer.
        executeStatement("DELETE FROM note_tags WHERE tag_id = ?", tag.id);
        executeStatement("DELETE FROM task_tags WHERE tag_id = ?", tag.id);
        if (!executeStatement("DELETE FROM tags WHERE id = ?", tag.id))
            return false;
    }
    invalidateCache();
    loadTags();
    return true;
}

bool TagsManager::createMissingDefaultTags()
{
    QSet<QString> existing;
    // Existing names come fresh from the database rather than the cached list and are compared
    // lower-cased.
    for (const Tag& tag : fetchAllTags())
        existing.insert(tag.name.toLower());
    bool created = false;
    for (const Tag& tag : Tag::defaultTags(now())) {
        const QString lowered = tag.name.toLower();
        if (existing.contains(lowered) || m_deletedDefaultTags.contains(lowered))
            continue;
        // createTag is called first so every missing default is tried even after an earlier one
        // was created; each success reloads and signals.
        created = createTag(tag) || created;
    }
    return created;
}

void TagsManager::ensureDefaultTags()
{
    const QDateTime time = now();
    // Inside the five-second cooldown nothing runs; the time is recorded before the work, so a run
    // that creates nothing still starts a new cooldown.
    if (within(m_lastEnsureDefaultTagsTime, time, ensureDefaultTagsCooldownMilliseconds))
        return;
    m_lastEnsureDefaultTagsTime = time;
    if (createMissingDefaultTags()) {
        invalidateCache();
        loadTags();
    }
}

void TagsManager::migrateToTags()
{
    // Defaults are created before the name map is built, so notes can link to them; deleted
    // defaults are still left out.
    createMissingDefaultTags();
    auto lock = m_database.lock();

    // Lower-cased name to tag; among tags that share a name, the first in name order.
    QHash<QString, Tag> byName;
    for (const Tag& tag : fetchAllTags()) {
        const QString key = tag.name.toLower();
        // fetchAllTags is in name order, so the first tag met for a lower-cased name wins, for
        // example 'Work' before 'work'.
        if (!byName.contains(key))
            byName.insert(key, tag);
    }

    // One transaction for every link: thousands of notes are linked in one write to disk.
    m_database.transaction([&] {
        for (const auto& [noteId, category] : NotesManager::noteCategories(m_database)) {
            const auto tag = byName.constFind(category.toLower());
            // A note whose category matches no tag name gets no link.
            if (tag == byName.constEnd())
                continue;
            // OR IGNORE lets a conflicting row be skipped instead of failing the insert; the
            // result of exec is not checked.
            SqlStatement link(m_database.db(), "INSERT OR IGNORE INTO note_tags (note_id, tag_id)\nVALUES (?, ?)");
            link.bindText(1, UuidText::upper(noteId));
            link.bindText(2, UuidText::upper(tag->id));
            link.exec();
        }

        const auto todo = byName.constFind(QStringLiteral("todo"));
        if (todo != byName.constEnd()) {
            for (const QUuid& taskId : TasksManager::taskIds(m_database))
                addTagToTask(taskId, todo->id);
        }
        return true;
    });
}

void TagsManager::loadDeletedDefaultTags()
{
    m_deletedDefaultTags.clear();
    const QByteArray stored = m_defaults.dataValue(QString::fromLatin1(UserDefaultsKeys::deletedDefaultTags));
    const QJsonDocument document = QJsonDocument::fromJson(stored);
    // Missing data, or data that is not a JSON array, leaves the set empty.
    if (!document.isArray())
        return;
    for (const QJsonValue& value : document.array()) {
        // A single non-string entry discards the whole set rather than keeping part of it.
        if (!value.isString()) {
            m_deletedDefaultTags.clear();
            return;
        }
        m_deletedDefaultTags.insert(value.toString());
    }
}

void TagsManager::saveDeletedDefaultTags()
{
    QStringList names(m_deletedDefaultTags.cbegin(), m_deletedDefaultTags.cend());
    // Sorting makes the same set always write the same bytes.
    names.sort();
    m_defaults.setData(QString::fromLatin1(UserDefaultsKeys::deletedDefaultTags),
                       QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

void TagsManager::markDefaultTagAsDeleted(const QString& name)
{
    // Names are lowered so they match the lower-cased comparisons in createMissingDefaultTags.
    m_deletedDefaultTags.insert(name.toLower());
    saveDeletedDefaultTags();
}

bool TagsManager::addTagToTask(const QUuid& taskId, const QUuid& tagId)
{
    auto lock = m_database.lock();
    SqlStatement link(m_database.db(), "INSERT OR IGNORE INTO task_tags (task_id, tag_id)\nVALUES (?, ?)");
    link.bindText(1, UuidText::upper(taskId));
    link.bindText(2, UuidText::upper(tagId));
    return link.exec();
}

QList<Tag> TagsManager::getTagsForTask(const QUuid& taskId)
{
    auto lock = m_database.lock();
    SqlStatement select(m_database.db(),
                        "SELECT t.id, t.name, t.icon, t.color, t.created_at, t.updated_at FROM tags t\n"
                        "JOIN task_tags tt ON t.id = tt.tag_id\n"
                        "WHERE tt.task_id = ?\n"
                        "ORDER BY t.name");
    select.bindText(1, UuidText::upper(taskId));
    return readTags(select);
}

QHash<QUuid, QList<Tag>> TagsManager::tagsOfAllTasks(DatabaseManager& database)
{
    auto lock = database.lock();
    SqlStatement select(database.db(),
                        "SELECT t.id, t.name, t.icon, t.color, t.created_at, t.updated_at, tt.task_id FROM tags t\n"
                        "JOIN task_tags tt ON t.id = tt.tag_id\n"
                        "ORDER BY t.name");
    QHash<QUuid, QList<Tag>> tags;
    while (select.next()) {
        // Rows with a null or unparsable task id, or a tag row that tagFromRow rejects, are
        // dropped; rows arrive in tag-name order, so each task's list stays sorted.
        const auto taskId = select.isNull(6) ? std::nullopt : UuidText::parse(select.text(6));
        auto tag = tagFromRow(select);
        if (taskId && tag)
            tags[*taskId].append(std::move(*tag));
    }
    return tags;
}

void TagsManager::migrateToTagsOnce()
{
    const QString key = QString::fromLatin1(UserDefaultsKeys::tagLinksMigrated);
    // Once the flag is true the migration never runs again; it is set after migrateToTags, which
    // reports no outcome.
    if (m_defaults.boolValue(key))
        return;
    migrateToTags();
    m_defaults.setBool(key, true);
}

bool TagsManager::removeAllTagsFromTask(const QUuid& taskId)
{
    return executeStatement("DELETE FROM task_tags WHERE task_id = ?", taskId);
}

#include "moc_TagsManager.cpp"
