#pragma once

#include "platform/Clock.h"
#include "storage/Tag.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

class DatabaseManager;
class UserDefaults;

// The one store of user tags (table `tags`) and of their links to notes (`note_tags`) and tasks
// (`task_tags`). It keeps the default tag set present, except the defaults the user deleted
// (remembered under `deletedDefaultTags`), and publishes the list of all tags in name order.
//
// Operations run synchronously on the caller's thread under the connection lock; `tags` belongs
// to the main thread. Failures are quiet: writes answer false, reads answer empty lists.
class TagsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<Tag> tags READ tags NOTIFY tagsChanged)
public:
    // A non-empty list younger than this is not read again.
    static constexpr qint64 cacheValidityMilliseconds = 30 * 1000;
    // Minimum spacing of two effective ensureDefaultTags() runs.
    static constexpr qint64 ensureDefaultTagsCooldownMilliseconds = 5 * 1000;

    TagsManager(DatabaseManager& database, UserDefaults& defaults, Clock clock = systemClock(), QObject* parent = nullptr);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static TagsManager& shared();

    // All tags in name order, as last loaded.
    QList<Tag> tags() const { return m_tags; }
    // Lower-cased names of the default tags the user deleted.
    QSet<QString> deletedDefaultTags() const { return m_deletedDefaultTags; }

    // Inserts a complete tag (the caller gives id, name, icon, colour and both dates).
    bool createTag(const Tag& tag);
    // Writes name, icon and colour of the tag with that id and sets its update time to now; true
    // also when no row has the id. Renaming a default tag keeps that default from being created
    // again, as deleting it does.
    bool updateTag(const Tag& tag);
    // Deletes the tag and its links; deleting a default tag (by name, any letter case) keeps it
    // from being created again.
    bool deleteTag(const Tag& tag);
    // Creates the missing default tags, then links notes to the tag named like their category and
    // tasks to the tag named "todo" (names compared without regard to case).
    void migrateToTags();
    // Reads the tags unless a non-empty list was read less than 30 seconds ago.
    void loadTags();
    // Creates the default tags that are missing and were not deleted; at most once per 5 seconds.
    void ensureDefaultTags();
    void loadDeletedDefaultTags();
    void saveDeletedDefaultTags();
    void markDefaultTagAsDeleted(const QString& name);

    bool addTagToTask(const QUuid& taskId, const QUuid& tagId);
    QList<Tag> getTagsForTask(const QUuid& taskId);
    bool removeAllTagsFromTask(const QUuid& taskId);
    // The tags of every task that has one, each task's ordered by name, from one query: for a
    // screen that shows many tasks at once.
    QHash<QUuid, QList<Tag>> getTagsForAllTasks() { return tagsOfAllTasks(m_database); }
    // The same read, for a job that may outlive the store (on the database worker).
    static QHash<QUuid, QList<Tag>> tagsOfAllTasks(DatabaseManager& database);
    DatabaseManager& database() const { return m_database; }
    // migrateToTags() the first time it is asked for, remembered under `tagLinksMigrated`, so a
    // tag the user took off a note or task later is not linked again.
    void migrateToTagsOnce();

    // Marks the loaded list as stale, so that the next loadTags() reads.
    void invalidateCache() { m_lastLoadTime = QDateTime(); }

signals:
    void tagsChanged();

private:
    QList<Tag> fetchAllTags();
    bool executeStatement(const char* sql, const QUuid& id);
    // Creates the defaults missing from the database; answers whether one was created.
    bool createMissingDefaultTags();
    // Whether the name is one of the default tags' names, in any letter case.
    bool isDefaultTagName(const QString& name) const;
    QDateTime now() const { return m_clock(); }

    DatabaseManager& m_database;
    UserDefaults& m_defaults;
    Clock m_clock;
    QList<Tag> m_tags;
    QSet<QString> m_deletedDefaultTags;
    // Invalid stands for the distant past.
    QDateTime m_lastLoadTime;
    bool m_isLoading = false;
    QDateTime m_lastEnsureDefaultTagsTime;
};
