#include "recognition/engine/SafetensorsFile.h"

#include "recognition/engine/SpeechRecognizerError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parakeet {

namespace {

using Kind = SpeechRecognizerError::Kind;

// Bytes per element of the dtypes safetensors defines; 0 for a name it does not define.
std::size_t elementSize(const std::string& dtype)
{
    static const std::map<std::string, std::size_t> sizes = {
        {"F64", 8}, {"F32", 4}, {"F16", 2}, {"BF16", 2}, {"I64", 8}, {"I32", 4}, {"I16", 2},
        {"I8", 1}, {"U64", 8}, {"U32", 4}, {"U16", 2}, {"U8", 1}, {"BOOL", 1},
        {"F8_E4M3", 1}, {"F8_E5M2", 1},
    };
    const auto found = sizes.find(dtype);
    return found == sizes.end() ? 0 : found->second;
}

float widenHalf(std::uint16_t bits)
{
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000u) << 16;
    std::uint32_t exponent = (bits >> 10) & 0x1fu;
    std::uint32_t mantissa = bits & 0x3ffu;
    std::uint32_t result;
    if (exponent == 0x1f) { // infinity or NaN
        result = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        result = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        result = sign;
    } else { // subnormal: normalise it
        exponent = 113;
        while ((mantissa & 0x400u) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        result = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
    float value;
    std::memcpy(&value, &result, sizeof value);
    return value;
}

float widenBrain(std::uint16_t bits)
{
    const std::uint32_t wide = static_cast<std::uint32_t>(bits) << 16;
    float value;
    std::memcpy(&value, &wide, sizeof value);
    return value;
}

// Hands the whole pages inside a range of the read-only mapping back to the kernel; touching them
// again would read them from the file once more.
void releasePages(const unsigned char* begin, std::size_t size)
{
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + pageSize - 1) / pageSize * pageSize;
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + size) / pageSize * pageSize;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

QString shapeText(const std::vector<std::int64_t>& shape)
{
    QStringList parts;
    for (const std::int64_t extent : shape)
        parts << QString::number(extent);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A non-negative integer of the header; the JSON double holds integers exactly up to 2^53.
bool readCount(const QJsonValue& value, std::uint64_t& count)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (number < 0.0 || number > 9007199254740992.0 || number != static_cast<double>(static_cast<std::uint64_t>(number)))
        return false;
    count = static_cast<std::uint64_t>(number);
    return true;
}

} // namespace

std::shared_ptr<const SafetensorsFile> SafetensorsFile::open(const QString& path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int descriptor = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const Kind kind = errno == ENOENT ? Kind::modelFileMissing : Kind::modelFileUnreadable;
        throw SpeechRecognizerError(kind, path);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw SpeechRecognizerError(Kind::modelFileUnreadable, path);
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size < 8) {
        ::close(descriptor);
        throw SpeechRecognizerError(Kind::modelFileDamaged, path + QStringLiteral(": no header"));
    }
    // Populating the mapping reads the weights now: loading is the whole warm-up.
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
    ::close(descriptor);
    if (mapping == MAP_FAILED)
        throw SpeechRecognizerError(Kind::modelFileUnreadable, path);
    std::shared_ptr<SafetensorsFile> file(
        new SafetensorsFile(path, static_cast<const unsigned char*>(mapping), size));
    file->readHeader();
    return file;
}

SafetensorsFile::SafetensorsFile(QString path, const unsigned char* bytes, std::size_t size)
    : m_path(std::move(path))
    , m_bytes(bytes)
    , m_size(size)
{
}

SafetensorsFile::~SafetensorsFile()
{
    ::munmap(const_cast<unsigned char*>(m_bytes), m_size);
}

void SafetensorsFile::readHeader()
{
    const auto damaged = [this](const QString& why) {
        return SpeechRecognizerError(Kind::modelFileDamaged, m_path + QStringLiteral(": ") + why);
    };

    std::uint64_t headerLength = 0;
    for (int index = 7; index >= 0; --index)
        headerLength = (headerLength << 8) | m_bytes[index];
    if (headerLength > m_size - 8)
        throw damaged(QStringLiteral("the header runs past the end of the file"));
    const std::size_t dataStart = 8 + static_cast<std::size_t>(headerLength);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(m_bytes + 8), static_cast<qsizetype>(headerLength)),
        &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw damaged(QStringLiteral("unreadable header"));

    const QJsonObject header = document.object();
    for (auto item = header.begin(); item != header.end(); ++item) {
        if (item.key() == QLatin1String("__metadata__"))
            continue;
        const QString name = item.key();
        const QJsonObject description = item.value().toObject();
        const QJsonArray shape = description.value(QLatin1String("shape")).toArray();
        const QJsonArray offsets = description.value(QLatin1String("data_offsets")).toArray();
        Entry entry;
        entry.dtype = description.value(QLatin1String("dtype")).toString().toStdString();
        if (!item.value().isObject() || !description.value(QLatin1String("shape")).isArray()
            || entry.dtype.empty() || offsets.size() != 2)
            throw damaged(QStringLiteral("tensor %1 is not described").arg(name));

        std::uint64_t elements = 1;
        for (const QJsonValue& extent : shape) {
            std::uint64_t count = 0;
            if (!readCount(extent, count) || (count != 0 && elements > (std::uint64_t(1) << 62) / count))
                throw damaged(QStringLiteral("tensor %1 has an invalid shape").arg(name));
            elements *= count;
            entry.shape.push_back(static_cast<std::int64_t>(count));
        }
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
        if (!readCount(offsets.at(0), begin) || !readCount(offsets.at(1), end) || begin > end
            || end > m_size - dataStart)
            throw damaged(QStringLiteral("the data of tensor %1 lies outside the file").arg(name));
        const std::size_t bytesPerElement = elementSize(entry.dtype);
        // Divided rather than multiplied: 2^62 elements of eight bytes would wrap round to a
        // size that matches an empty range.
        if (bytesPerElement != 0
            && ((end - begin) % bytesPerElement != 0 || (end - begin) / bytesPerElement != elements))
            throw damaged(QStringLiteral("the data of tensor %1 does not match its shape").arg(name));
        entry.begin = dataStart + static_cast<std::size_t>(begin);
        entry.end = dataStart + static_cast<std::size_t>(end);
        m_entries.emplace(name.toStdString(), std::move(entry));
    }
}

std::map<std::string, std::vector<std::int64_t>> SafetensorsFile::describedShapes() const
{
    std::map<std::string, std::vector<std::int64_t>> shapes;
    for (const auto& [name, entry] : m_entries)
        shapes.emplace(name, entry.shape);
    return shapes;
}

const SafetensorsFile::Entry& SafetensorsFile::entry(const std::string& name) const
{
    const auto found = m_entries.find(name);
    if (found == m_entries.end())
        throw SpeechRecognizerError(Kind::tensorMissing, QString::fromStdString(name));
    return found->second;
}

FloatTensor SafetensorsFile::tensor(const std::string& name, const std::vector<std::int64_t>& expectedShape) const
{
    const Entry& found = entry(name);
    m_read.insert(name);
    if (found.shape != expectedShape) {
        throw SpeechRecognizerError(Kind::tensorShapeMismatch,
            QStringLiteral("%1 is %2, expected %3")
                .arg(QString::fromStdString(name), shapeText(found.shape), shapeText(expectedShape)));
    }
    const unsigned char* bytes = m_bytes + found.begin;
    const std::size_t byteCount = found.end - found.begin;

    if (found.dtype == "F32") {
        std::vector<float> values(byteCount / sizeof(float));
        if (byteCount != 0) // an empty tensor's vector has no storage to copy into
            std::memcpy(values.data(), bytes, byteCount);
        releasePages(bytes, byteCount);
        return FloatTensor(found.shape, values);
    }
    if (found.dtype == "F16" || found.dtype == "BF16") {
        const bool half = found.dtype == "F16";
        std::vector<float> values(byteCount / 2);
        for (std::size_t index = 0; index < values.size(); ++index) {
            const auto bits = static_cast<std::uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
            values[index] = half ? widenHalf(bits) : widenBrain(bits);
        }
        releasePages(bytes, byteCount);
        return FloatTensor(found.shape, std::move(values));
    }
    throw SpeechRecognizerError(Kind::unsupportedTensorType,
        QStringLiteral("%1 is %2").arg(QString::fromStdString(name), QString::fromStdString(found.dtype)));
}

std::vector<std::string> SafetensorsFile::unreadTensorNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : m_entries) {
        if (!m_read.contains(name))
            names.push_back(name);
    }
    return names;
}

} // namespace parakeet
