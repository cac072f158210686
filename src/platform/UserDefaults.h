#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QSet>
#include <QVariantMap>

#include <memory>
#include <optional>

// The user-defaults store: small settings in an INI file, plus registered defaults that live in
// memory only. A read of a key without a stored value answers the registered value; nothing
// registered answers the type's zero (false, 0, empty).
//
// The INI format keeps texts, so typed reads interpret them: a Boolean is stored as "true" or
// "false", numbers as their decimal text. Readers that must ignore a value of the wrong type use
// the optional getters, which answer nothing when the stored text is not of that type.
//
// Values are read defensively: the file is screened before it is read (a "@Variant" value that is
// not a plain map, or claims more bytes than it holds, is taken out and kept in a copy of the
// file beside it), and a stored value that is not of its key's registered kind, or is larger than
// any setting, reads as the registered default. Each such value is logged once. The file is read
// only when it is a regular file (or a link to one) of a bounded size, opened without waiting;
// anything else in its place (a FIFO, a device, a folder), a larger file and one that holds no
// settings, only bytes that are not text, are moved aside whole as <file>.unreadable-<UTC>, the
// log and standard error say so, and the settings start from their defaults.
//
// Safe to use from any thread.
class UserDefaults {
public:
    explicit UserDefaults(const QString& iniFilePath);
    ~UserDefaults();

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static UserDefaults& standard();

    QString filePath() const;

    // Registered defaults are merged into the registration domain and never written to disk.
    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered one, else an invalid QVariant.
    QVariant object(const QString& key) const;
    // Whether a value is stored (registered defaults do not count).
    bool hasStoredValue(const QString& key) const;

    bool boolValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    // Absent when neither stored nor registered.
    std::optional<QString> stringValue(const QString& key) const;
    QByteArray dataValue(const QString& key) const;
    QStringList stringListValue(const QString& key) const;
    QVariantMap mapValue(const QString& key) const;

    // Typed reads that answer nothing when the value (stored or registered) is missing or is not
    // of the asked type.
    std::optional<bool> optionalBool(const QString& key) const;
    std::optional<double> optionalDouble(const QString& key) const;
    std::optional<qint64> optionalInteger(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setStringList(const QString& key, const QStringList& value);
    void setMap(const QString& key, const QVariantMap& value);
    void remove(const QString& key);

    // Writes pending changes to disk now (QSettings also does so on its own schedule).
    void sync();

private:
    QVariant rawObject(const QString& key) const;

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
    // The keys whose unusable stored value was logged.
    mutable QSet<QString> m_reported;
};
