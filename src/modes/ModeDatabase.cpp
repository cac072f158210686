/*
 * Stores modes as rows of the shared database's modes table. Each public method returns early when
 * there is no database, takes the manager's lock, prepares one fixed statement and binds its
 * values by position. The apps and websites lists are kept as compact JSON array text. The
 * constructor runs the one-time import from the user defaults, which goes through saveMode with
 * each mode's position as its sort order.
 */
#include "modes/ModeDatabase.h"

#include "modes/ModesLog.h"
#include "platform/IsoDate.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr int kNoSortOrder = 999;

// The two SELECT statements list their columns in this same order. modeFromRow and getMode's
// timestamp reads at columns 5 and 6 depend on that order.
const char kSave[] = "INSERT OR REPLACE INTO modes\n"
                     "(id, name, prompt, apps, websites, created_at, updated_at, is_default, sort_order, voice_trigger)\n"
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char kList[] = "SELECT id, name, prompt, apps, websites, created_at, updated_at, is_default, sort_order, voice_trigger\n"
                     "FROM modes\n"
                     "ORDER BY sort_order ASC, created_at ASC";
const char kGet[] = "SELECT id, name, prompt, apps, websites, created_at, updated_at, is_default, sort_order, voice_trigger\n"
                    "FROM modes\n"
                    "WHERE id = ?";
const char kDelete[] = "DELETE FROM modes WHERE id = ?";

QString jsonArrayText(const QStringList& values)
{
    // Example: {"Mail", "Notes"} becomes the text ["Mail","Notes"].
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(values)).toJson(QJsonDocument::Compact));
}

QStringList stringListFrom(const QString& text)
{
    // Text that does not parse as a JSON array, or that holds any non-string, gives an empty list
    // instead of failing the whole row.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray())
        return {};
    QStringList values;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return {};
        values.append(value.toString());
    }
    return values;
}

std::optional<Mode> modeFromRow(const SqlStatement& row)
{
    // A row whose id does not parse yields nothing: getAllModes skips it and getMode reports no
    // mode.
    const std::optional<QUuid> id = UuidText::parse(row.text(0));
    if (!id)
        return std::nullopt;
    return Mode{*id, row.text(1), row.text(2), stringListFrom(row.text(3)), stringListFrom(row.text(4)), row.optionalText(9)};
}

} // namespace

ModeDatabase::ModeDatabase(DatabaseManager& database, UserDefaults& defaults, Clock clock)
    : m_database(database)
    , m_defaults(defaults)
    , m_clock(std::move(clock))
{
    migrateFromUserDefaults();
}

const QStringList& ModeDatabase::defaultModeNames()
{
    static const QStringList names{QStringLiteral("Voice"), QStringLiteral("Message")};
    return names;
}

void ModeDatabase::migrateFromUserDefaults()
{
    const QString doneKey = QLatin1String(UserDefaultsKeys::modesDatabaseMigrationCompleted);
    // Once the done flag is set, the import never runs again.
    if (m_defaults.boolValue(doneKey))
        return;
    const QByteArray data = m_defaults.dataValue(QLatin1String(UserDefaultsKeys::userModes));
    // When no modes are stored, this returns without setting the flag, so the check repeats at
    // each start.
    if (data.isEmpty())
        return;
    const std::optional<QList<Mode>> modes = Mode::listFromJson(data);
    if (!modes) {
        qCWarning(lcModes) << "The modes of an earlier version do not decode; they are left where they are";
        return;
    }
    bool allSaved = true;
    for (int position = 0; position < modes->size(); ++position)
        allSaved = saveMode(modes->at(position), position) && allSaved;
    // An import with a failed save is tried again at the next start (saves replace by id).
    if (!allSaved) {
        qCWarning(lcModes) << "Some modes of an earlier version could not be saved; the import is retried at the next start";
        return;
    }
    m_defaults.setBool(doneKey, true);
}

bool ModeDatabase::saveMode(const Mode& mode, std::optional<int> sortOrder)
{
    if (!m_database.db())
        return false;
    const DatabaseManager::Lock lock = m_database.lock();
    // One clock reading serves as updated_at and, for a new row, also as created_at.
    const QString now = IsoDate::format(m_clock());
    const std::optional<ModeWithTimestamps> existing = getMode(mode.id);
    // Reading the current row keeps its created_at through the replace. A new id, or a row without
    // that value, takes the current time instead.
    const QString createdAt = existing && existing->createdAt ? *existing->createdAt : now;

    SqlStatement statement(m_database.db(), kSave);
    if (!statement.isValid())
        return false;
    statement.bindText(1, UuidText::upper(mode.id));
    statement.bindText(2, mode.name);
    statement.bindText(3, mode.prompt);
    statement.bindText(4, jsonArrayText(mode.apps));
    statement.bindText(5, jsonArrayText(mode.websites));
    statement.bindText(6, createdAt);
    statement.bindText(7, now);
    // is_default follows the name at every save, so renaming a mode from "Voice" clears the flag.
    statement.bindInt64(8, defaultModeNames().contains(mode.name) ? 1 : 0);
    // Bind indexes start at 1.
    statement.bindInt64(9, sortOrder.value_or(kNoSortOrder));
    if (mode.voiceTrigger)
        statement.bindText(10, *mode.voiceTrigger);
    else
        statement.bindNull(10);
    return statement.exec();
}

QList<Mode> ModeDatabase::getAllModes()
{
    QList<Mode> modes;
    if (!m_database.db())
        return modes;
    const DatabaseManager::Lock lock = m_database.lock();
    SqlStatement statement(m_database.db(), kList);
    if (!statement.isValid())
        return modes;
    while (statement.next()) {
        // Rows that do not decode are dropped, and the rest are still returned.
        if (const std::optional<Mode> mode = modeFromRow(statement))
            modes.append(*mode);
    }
    return modes;
}

std::optional<ModeWithTimestamps> ModeDatabase::getMode(const QUuid& id)
{
    if (!m_database.db())
        return std::nullopt;
    const DatabaseManager::Lock lock = m_database.lock();
    SqlStatement statement(m_database.db(), kGet);
    if (!statement.isValid())
        return std::nullopt;
    statement.bindText(1, UuidText::upper(id));
    // When no row has the id, nothing is returned. Ids are compared in upper case, the same form
    // in which they are saved.
    if (!statement.next())
        return std::nullopt;
    const std::optional<Mode> mode = modeFromRow(statement);
    if (!mode)
        return std::nullopt;
    return ModeWithTimestamps{*mode, statement.optionalText(5), statement.optionalText(6)};
}

bool ModeDatabase::deleteMode(const QUuid& id)
{
    if (!m_database.db())
        return false;
    const DatabaseManager::Lock lock = m_database.lock();
    SqlStatement statement(m_database.db(), kDelete);
    if (!statement.isValid())
        return false;
    statement.bindText(1, UuidText::upper(id));
    return statement.exec();
}
