#include "platform/UserDefaults.h"


#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>

namespace {

std::optional<bool> boolFrom(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<double> doubleFrom(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

UserDefaults::UserDefaults(const QString& iniFilePath)
{
    QDir().mkpath(QFileInfo(iniFilePath).absolutePath());
    m_settings = std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat);
}

UserDefaults::~UserDefaults()
{
    QMutexLocker locker(&m_mutex);
    m_settings->sync();
}

QString UserDefaults::filePath() const
{
    return m_settings->fileName();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker locker(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::rawObject(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_registered.value(key);
}

QVariant UserDefaults::object(const QString& key) const
{
    return rawObject(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return m_settings->contains(key);
}

bool UserDefaults::boolValue(const QString& key) const
{
    const QVariant value = rawObject(key);
    if (const auto flag = boolFrom(value))
        return *flag;
    if (const auto number = doubleFrom(value))
        return *number != 0.0;
    return false;
}

qint64 UserDefaults::integerValue(const QString& key) const
{
    if (const auto number = doubleFrom(rawObject(key)))
        return static_cast<qint64>(*number);
    return 0;
}

double UserDefaults::doubleValue(const QString& key) const
{
    return doubleFrom(rawObject(key)).value_or(0.0);
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant value = rawObject(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::QStringList) {
        // QSettings reads a stored text containing a comma back as a list.
        return value.toStringList().join(QLatin1Char(','));
    }
    if (!value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

QByteArray UserDefaults::dataValue(const QString& key) const
{
    const QVariant value = rawObject(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (value.typeId() == QMetaType::QString)
        return value.toString().toUtf8();
    return {};
}

QStringList UserDefaults::stringListValue(const QString& key) const
{
    const QVariant value = rawObject(key);
    if (!value.isValid())
        return {};
    // A one-element list comes back from the INI file as a plain text.
    return value.toStringList();
}

QVariantMap UserDefaults::mapValue(const QString& key) const
{
    return rawObject(key).toMap();
}

std::optional<bool> UserDefaults::optionalBool(const QString& key) const
{
    return boolFrom(rawObject(key));
}

std::optional<double> UserDefaults::optionalDouble(const QString& key) const
{
    return doubleFrom(rawObject(key));
}

std::optional<qint64> UserDefaults::optionalInteger(const QString& key) const
{
    if (const auto number = doubleFrom(rawObject(key)))
        return static_cast<qint64>(*number);
    return std::nullopt;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    QMutexLocker locker(&m_mutex);
    m_settings->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    QMutexLocker locker(&m_mutex);
    m_settings->setValue(key, QString::number(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    QMutexLocker locker(&m_mutex);
    m_settings->setValue(key, QString::number(value, 'g', 17));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    QMutexLocker locker(&m_mutex);
    m_settings->setValue(key, value);
}

void UserDefaults::setData(const QString& key, const QByteArray& value)
{
    QMutexLocker locker(&m_mutex);
    m_settings->setValue(key, value);
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    QMutexLocker locker(&m_mutex);
    m_settings->setValue(key, value);
}

void UserDefaults::setMap(const QString& key, const QVariantMap& value)
{
    QMutexLocker locker(&m_mutex);
    m_settings->setValue(key, value);
}

void UserDefaults::remove(const QString& key)
{
    QMutexLocker locker(&m_mutex);
    m_settings->remove(key);
}

void UserDefaults::sync()
{
    QMutexLocker locker(&m_mutex);
    m_settings->sync();
}
