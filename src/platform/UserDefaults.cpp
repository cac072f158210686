#include "platform/UserDefaults.h"

#include "platform/IsoDate.h"
#include "platform/PlatformLog.h"
#include "platform/PrivateFiles.h"
#include "platform/SettingsFileReports.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// QSettings decodes a "@Variant(...)" value of the file with QDataStream, which sizes lists by the
// counts their bytes claim: a few damaged bytes can ask for gigabytes, and QSettings decodes a
// whole section at its first read. This store writes such values only for maps of numbers and
// texts (setMap), so the file is screened before QSettings opens it: a "@Variant" value that
// does not decode as such a map, with every count and length inside the bytes that are there,
// is taken out of the file (kept whole in a copy beside it) and its key reads as the default.

// Larger files are not settings of this application: kept aside whole, started afresh.
constexpr qint64 kLargestFile = 16 * 1024 * 1024;

// What was said about settings files moved aside, until SettingsFileReports::take().
QMutex g_reportsMutex;
QStringList g_reports;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes QSettings decodes from a value as the file holds it: quotes dropped, the INI escapes
// (\x with hex digits, \0 with octal digits, \n and the like) resolved, each character as one
// Latin-1 byte.
QByteArray unescapedValue(QByteArrayView raw)
{
    QByteArray out;
    out.reserve(raw.size());
    qsizetype at = 0;
    const auto appendCode = [&out](uint code) { out.append(code <= 0xff ? char(code) : '?'); };
    while (at < raw.size()) {
        const char c = raw[at++];
        if (c == '"')
            continue;
        if (c != '\\' || at >= raw.size()) {
            out.append(c);
            continue;
        }
        const char escaped = raw[at++];
        switch (escaped) {
        case 'a': out.append('\a'); break;
        case 'b': out.append('\b'); break;
        case 'f': out.append('\f'); break;
        case 'n': out.append('\n'); break;
        case 'r': out.append('\r'); break;
        case 't': out.append('\t'); break;
        case 'v': out.append('\v'); break;
        case 'x': {
            uint code = 0;
            while (at < raw.size() && hexDigit(raw[at]) >= 0)
                code = (code * 16 + uint(hexDigit(raw[at++]))) & 0xffff;
            appendCode(code);
            break;
        }
        default:
            if (escaped >= '0' && escaped <= '7') {
                uint code = uint(escaped - '0');
                while (at < raw.size() && raw[at] >= '0' && raw[at] <= '7')
                    code = (code * 8 + uint(raw[at++] - '0')) & 0xffff;
                appendCode(code);
            } else {
                out.append(escaped);
            }
        }
    }
    return out;
}

// Reads QDataStream data (big-endian, the version QSettings writes) without ever taking more
// than there is.
class StreamCheck {
public:
    explicit StreamCheck(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }
    bool atEnd() const { return m_at == m_bytes.size(); }
    qsizetype left() const { return m_bytes.size() - m_at; }
    bool skip(quint64 count)
    {
        if (count > quint64(left()))
            return false;
        m_at += qsizetype(count);
        return true;
    }
    std::optional<quint32> number()
    {
        if (left() < 4)
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | quint8(m_bytes[m_at++]);
        return value;
    }
    bool text()
    {
        const std::optional<quint32> length = number();
        if (!length)
            return false;
        if (*length == 0xffffffffu) // a null text
            return true;
        return *length % 2 == 0 && skip(*length);
    }
    // A number, a Boolean or a text, as setMap stores them.
    bool plainVariant()
    {
        const std::optional<quint32> type = number();
        if (!type)
            return false;
        switch (*type) {
        case QMetaType::Bool:
            return skip(1);
        case QMetaType::Int:
        case QMetaType::UInt:
            return skip(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return skip(8);
        case QMetaType::QString:
            return text();
        default:
            return false;
        }
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// Whether the bytes of a "@Variant(...)" value are a map of numbers, Booleans and texts whose
// every count and length fits the bytes.
bool isPlainMap(QByteArrayView payload)
{
    StreamCheck stream(payload);
    const std::optional<quint32> type = stream.number();
    const std::optional<quint32> count = stream.number();
    if (type != quint32(QMetaType::QVariantMap) || !count)
        return false;
    // Each member takes at least a key length and a value type.
    if (*count > quint64(stream.left()) / 8)
        return false;
    for (quint32 member = 0; member < *count; ++member) {
        if (!stream.text() || !stream.plainVariant())
            return false;
    }
    return stream.atEnd();
}

// The file's lines without the "@Variant" values that are not plain maps; the keys of the lines
// taken out go to `dropped`.
QByteArray screenedText(const QByteArray& text, QStringList& dropped)
{
    QList<QByteArray> lines = text.split('\n');
    QByteArray kept;
    kept.reserve(text.size());
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QByteArray& line = lines[index];
        const qsizetype equals = line.indexOf('=');
        bool drop = false;
        if (equals > 0 && !line.trimmed().startsWith(';') && !line.trimmed().startsWith('[')) {
            const QByteArray value = line.mid(equals + 1).trimmed();
            const QByteArray decoded = unescapedValue(value);
            if (decoded.startsWith("@Variant(")) {
                const QByteArray payload = decoded.mid(9, decoded.endsWith(')') ? decoded.size() - 10 : -1);
                drop = !isPlainMap(payload);
            }
        }
        if (drop) {
            dropped.append(QString::fromUtf8(line.left(equals).trimmed()));
            continue;
        }
        kept.append(line);
        if (index + 1 < lines.size())
            kept.append('\n');
    }
    return kept;
}

// Whether the line holds only text: UTF-8 without control characters other than a tab.
bool isTextLine(QByteArrayView line)
{
    for (const char c : line) {
        if ((uchar(c) < 0x20 && c != '\t') || c == '\x7f')
            return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(line);
    return !decoder.hasError();
}

// Whether the bytes hold nothing that reads as settings: some lines are not text, and no line is
// a text line with a section or a key and value. QSettings would read such bytes as nothing, or as
// keys of garbage, and write over them at the first change. A text file with a stray line, or
// settings with a damaged line among them, are left to be read as far as they go.
bool holdsNoSettings(const QByteArray& bytes)
{
    bool allText = true;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!isTextLine(line))
            allText = false;
        else if ((line.startsWith('[') && line.endsWith(']')) || line.indexOf('=') > 0)
            return false;
    }
    return !allText;
}

QString asideName(const QString& path)
{
    return path + QStringLiteral(".unreadable-") + IsoDate::format(QDateTime::currentDateTimeUtc()).replace(QLatin1Char(':'), QLatin1Char('-'));
}

// Moves the settings file that cannot be read aside, so QSettings starts from an empty file in its
// place; says so in the log and on standard error, and in `report`. Answers whether it was moved.
bool moveAside(const QString& path, const QString& why, QString* report)
{
    const QString aside = asideName(path);
    // rename() moves a link itself, never what it leads to.
    const bool moved = ::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0;
    const QString failure = moved ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    const QString message = moved ? QStringLiteral("The settings file %1 cannot be read (%2); it was moved to %3 and the settings start from "
                                                   "their defaults")
                                        .arg(path, why, aside)
                                  : QStringLiteral("The settings file %1 cannot be read (%2) and could not be moved aside (%3)")
                                        .arg(path, why, failure);
    qCWarning(lcPlatform).noquote() << message;
    std::fprintf(stderr, "***** ERROR: %s *****\n", qPrintable(message));
    *report = message;
    return moved;
}

// Screens the INI file before QSettings reads it (see above). What is taken out stays in a copy of
// the file as it was, beside it. Only a regular file of a bounded size is read, and it is opened
// without waiting: anything else in its place (a FIFO, a device, a folder, or a link to one of
// them) and a file that holds no settings at all are moved aside whole, and the settings start
// from their defaults, with the message in `report`. Answers whether QSettings may open `path`:
// not when something it would wait on is still there.
bool screenFile(const QString& path, QString* report)
{
    if (!QFileInfo::exists(path))
        return true;
    QString why;
    std::optional<QByteArray> text = PrivateFiles::readWhole(path, kLargestFile, &why, PrivateFiles::Links::followed);
    if (text && holdsNoSettings(*text)) {
        text.reset();
        why = QStringLiteral("it holds no settings, only bytes that are not text");
    }
    if (!text) {
        if (moveAside(path, why, report))
            return true;
        // A folder is refused by QSettings at once; a FIFO or a device would be read forever.
        const QFileInfo info(path);
        return info.isFile() || info.isDir();
    }
    const QString aside = asideName(path);
    QStringList dropped;
    const QByteArray kept = screenedText(*text, dropped);
    if (dropped.isEmpty())
        return true;
    QSaveFile screened(path);
    if (!QFile::copy(path, aside) || !screened.open(QIODevice::WriteOnly) || screened.write(kept) != kept.size() || !screened.commit()) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("The settings %1 in %2 hold values that cannot be read safely, and the file could not be "
                                                          "rewritten without them")
                                               .arg(dropped.join(QStringLiteral(", ")), path);
        return true;
    }
    for (const QString& key : std::as_const(dropped))
        qCWarning(lcPlatform).noquote() << QStringLiteral("The setting %1 holds a value that is not of its kind or claims more than it holds; it "
                                                          "reads as its default (the file as it was is kept as %2)")
                                               .arg(key, aside);
    return true;
}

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
    // What would be waited on and could not be moved aside is never opened: the settings of this
    // run are then kept in memory, under a name beneath it that no file can have, so reading finds
    // nothing and each write fails.
    QString report;
    const QString usable = screenFile(iniFilePath, &report) ? iniFilePath : iniFilePath + QStringLiteral("/settings.ini");
    if (!report.isEmpty()) {
        QMutexLocker locker(&g_reportsMutex);
        g_reports.append(report);
    }
    m_settings = std::make_unique<QSettings>(usable, QSettings::IniFormat);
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

QStringList SettingsFileReports::take()
{
    QMutexLocker locker(&g_reportsMutex);
    return std::exchange(g_reports, {});
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker locker(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

namespace {

// No setting of this application comes near this; a larger value is damage.
constexpr qsizetype kLargestValue = 8 * 1024 * 1024;

qsizetype approximateSize(const QVariant& value, int depth = 0)
{
    if (depth > 16)
        return kLargestValue + 1;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().size() * 2;
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    case QMetaType::QStringList: {
        qsizetype size = 0;
        for (const QString& text : value.toStringList())
            size += 8 + text.size() * 2;
        return size;
    }
    case QMetaType::QVariantList: {
        qsizetype size = 0;
        for (const QVariant& item : value.toList())
            size += 8 + approximateSize(item, depth + 1);
        return size;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        qsizetype size = 0;
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
            size += 8 + entry.key().size() * 2 + approximateSize(entry.value(), depth + 1);
        return size;
    }
    default:
        return 16;
    }
}

// Why the stored value cannot stand for a key registered with `registered`, else empty.
QString valueProblem(const QVariant& stored, const QVariant& registered)
{
    if (approximateSize(stored) > kLargestValue)
        return QStringLiteral("it is larger than any setting");
    if (!registered.isValid())
        return {};
    const int storedType = stored.typeId();
    bool fits = true;
    switch (registered.typeId()) {
    case QMetaType::Bool:
        fits = boolFrom(stored) || doubleFrom(stored);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        fits = doubleFrom(stored).has_value();
        break;
    case QMetaType::QString:
    case QMetaType::QStringList:
        // QSettings reads a text with a comma back as a list, and a one-text list as a text.
        fits = storedType == QMetaType::QString || storedType == QMetaType::QStringList;
        break;
    case QMetaType::QByteArray:
        fits = storedType == QMetaType::QByteArray || storedType == QMetaType::QString;
        break;
    default:
        fits = storedType == registered.typeId();
    }
    if (fits)
        return {};
    return QStringLiteral("it is a %1 where a %2 belongs").arg(QString::fromLatin1(stored.typeName()), QString::fromLatin1(registered.typeName()));
}

} // namespace

QVariant UserDefaults::rawObject(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const QVariant registered = m_registered.value(key);
    if (!m_settings->contains(key))
        return registered;
    QVariant stored = m_settings->value(key);
    const QString problem = valueProblem(stored, registered);
    if (problem.isEmpty())
        return stored;
    if (!m_reported.contains(key)) {
        m_reported.insert(key);
        qCWarning(lcPlatform).noquote() << QStringLiteral("The setting %1 in %2 cannot be used (%3); it reads as its default")
                                               .arg(key, m_settings->fileName(), problem);
    }
    return registered;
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
