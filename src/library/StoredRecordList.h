#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class UserDefaults;

// One list of records kept as compact JSON bytes under a user-defaults key (the dictionary words,
// the replacement rules). An absent key is an empty list. A stored value that does not decode is
// never lost: it is logged when first met, and before a write replaces it, it is copied to the
// side key "<key>.unreadable-<UTC date and time>".
//
// `Record` provides `static QByteArray encodeList(const QList<Record>&)` and
// `static std::optional<QList<Record>> decodeList(const QByteArray&, QString* error)`.
class StoredListBytes {
public:
    StoredListBytes(UserDefaults& defaults, QString key, Clock clock);

    QString key() const { return m_key; }
    QByteArray read() const;
    // Logs an unreadable value once per distinct content.
    void reportUnreadable(const QByteArray& bytes, const QString& error);
    // Copies the unreadable value aside and logs where it went.
    void keepUnreadable(const QByteArray& bytes, const QString& error);
    void write(const QByteArray& bytes);
    // The side key an unreadable value written aside at `time` goes to.
    static QString sideKey(const QString& key, const QDateTime& time);

private:
    UserDefaults& m_defaults;
    QString m_key;
    Clock m_clock;
    QByteArray m_reported;
};

template <typename Record>
class StoredRecordList {
public:
    StoredRecordList(UserDefaults& defaults, QString key, Clock clock)
        : m_bytes(defaults, std::move(key), std::move(clock))
    {
    }

    // The stored list; empty when the key is absent or its value does not decode.
    QList<Record> read()
    {
        const QByteArray bytes = m_bytes.read();
        if (bytes.isNull())
            return {};
        QString error;
        if (std::optional<QList<Record>> decoded = Record::decodeList(bytes, &error))
            return *decoded;
        m_bytes.reportUnreadable(bytes, error);
        return {};
    }

    // Stores the whole list in place of what the key holds; an unreadable value is kept aside
    // first. False, with nothing written, when the list cannot be encoded.
    bool write(const QList<Record>& records)
    {
        const QByteArray encoded = Record::encodeList(records);
        if (encoded.isEmpty())
            return false;
        const QByteArray stored = m_bytes.read();
        if (!stored.isNull()) {
            QString error;
            if (!Record::decodeList(stored, &error))
                m_bytes.keepUnreadable(stored, error);
        }
        m_bytes.write(encoded);
        return true;
    }

    QString key() const { return m_bytes.key(); }

private:
    StoredListBytes m_bytes;
};
