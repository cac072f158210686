/*
 * Reads and writes the raw bytes of one list stored under a user-defaults key, and handles values
 * that do not decode. A null array from read() means the key is absent, while a stored empty value
 * comes back as an empty but non-null array. reportUnreadable logs at most once per distinct
 * content, and keepUnreadable copies the bytes to a time-stamped side key so the template can
 * overwrite the main key.
 */
#include "library/StoredRecordList.h"

#include "library/LibraryLog.h"
#include "platform/IsoDate.h"
#include "platform/UserDefaults.h"

#include <utility>

StoredListBytes::StoredListBytes(UserDefaults& defaults, QString key, Clock clock)
    : m_defaults(defaults)
    , m_key(std::move(key))
    , m_clock(std::move(clock))
{
}

QByteArray StoredListBytes::read() const
{
    // Absence is checked first so an absent key gives a null array, which callers treat as an
    // empty list without trying to decode it.
    if (!m_defaults.hasStoredValue(m_key))
        return QByteArray();
    QByteArray bytes = m_defaults.dataValue(m_key);
    // A stored but empty value is still a value (it does not decode); keep it apart from "absent".
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

void StoredListBytes::reportUnreadable(const QByteArray& bytes, const QString& error)
{
    // m_reported starts null, so the first report always logs; the same bytes again are silent,
    // while different unreadable bytes log again.
    if (bytes == m_reported && !m_reported.isNull())
        return;
    m_reported = bytes;
    qCWarning(lcLibrary).noquote() << "The list stored under" << m_key << "is unreadable and shows as empty (" + error + ");"
                                   << "it is kept until the next change, which copies it aside";
}

void StoredListBytes::keepUnreadable(const QByteArray& bytes, const QString& error)
{
    // The side key carries the clock's current time, so each replacement of an unreadable value
    // goes to its own key.
    const QString aside = sideKey(m_key, m_clock());
    m_defaults.setData(aside, bytes);
    qCWarning(lcLibrary).noquote() << "The unreadable list stored under" << m_key << "(" + error + ") was copied to" << aside
                                   << "before being replaced";
}

void StoredListBytes::write(const QByteArray& bytes)
{
    m_defaults.setData(m_key, bytes);
}

QString StoredListBytes::sideKey(const QString& key, const QDateTime& time)
{
    // Colons in the formatted time become hyphens, so a time such as 12:30:05 appears in the key
    // as 12-30-05.
    return key + QStringLiteral(".unreadable-") + IsoDate::format(time).replace(QLatin1Char(':'), QLatin1Char('-'));
}
