/*
 * Owns the design folder: a JSON state file with the current design and the saved list, and an
 * assets folder of PNG images. The constructor loads the file once; after that each change updates
 * memory, then save rewrites the whole file atomically and records either no error or the failure
 * text as the error message. m_isBatching holds back the write setCurrent would do, so compound
 * changes write once. A file that could not be read is renamed aside by the next save rather than
 * overwritten.
 */
#include "meeting/presentation/MeetingPresentationThemeStore.h"

#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

#include <exception>

Q_LOGGING_CATEGORY(lcPresentationDesigns, "quillvoice.meeting.presentation")

namespace {

QString errorText(const std::exception_ptr& error)
{
    try {
        // Rethrowing picks the text by type: store errors and other standard exceptions give
        // what(), a MeetingFileError its localized description.
        std::rethrow_exception(error);
    } catch (const PresentationStoreError& failure) {
        return QString::fromUtf8(failure.what());
    } catch (const MeetingFileError& failure) {
        return failure.localizedDescription();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

// The path with symbolic links resolved; a file that does not exist yet is resolved through its
// folder.
QString resolved(const QString& path)
{
    // A missing file or dangling link has no canonical path, so its folder is resolved instead and
    // the name appended, e.g. a not-yet-written asset gives the real assets folder plus its name.
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName());
}

bool isDirectChild(const QString& file, const QString& folder)
{
    // True only when the folder exists and the resolved file's parent is exactly that folder; a
    // link whose target lies elsewhere, or a file in a subfolder, fails.
    const QString folderPath = QFileInfo(folder).canonicalFilePath();
    return !folderPath.isEmpty() && QFileInfo(resolved(file)).absolutePath() == folderPath;
}

} // namespace

// what() carries the same user-facing text as text(), which errorText passes on.
PresentationStoreError::PresentationStoreError(Kind kind)
    : std::runtime_error(text(kind).toStdString())
    , m_kind(kind)
{
}

QString PresentationStoreError::text(Kind kind)
{
    switch (kind) {
    case Kind::unsupportedVersion:
        return QStringLiteral("This presentation design file uses a newer format. Your existing file has been kept.");
    case Kind::invalidState:
        return QStringLiteral("The presentation designs could not be read. Your existing file has been kept.");
    case Kind::invalidAsset:
        return QStringLiteral("The presentation image must be stored safely inside the design assets folder.");
    case Kind::invalidImage:
        return QStringLiteral("Choose a readable image for the presentation.");
    case Kind::imageTooLarge:
        return QStringLiteral("Choose an image smaller than 20 MB and no larger than 64 megapixels.");
    }
    return QString();
}

MeetingPresentationThemeStore::MeetingPresentationThemeStore(const QString& directory, QSet<QString> fontNames, ImageCodec codec, Clock clock,
                                                             QObject* parent)
    : QObject(parent)
    , m_directory(directory.isEmpty() ? defaultDirectory() : directory)
    , m_fontNames(std::move(fontNames))
    , m_codec(std::move(codec))
    , m_clock(std::move(clock))
{
    load();
}

QString MeetingPresentationThemeStore::defaultDirectory()
{
    return QDir::homePath() + QStringLiteral("/.quillvoice/presentation-design");
}

QString MeetingPresentationThemeStore::themesFilePath() const
{
    return QDir(m_directory).filePath(QStringLiteral("themes.json"));
}

QString MeetingPresentationThemeStore::assetsDirectory() const
{
    return QDir(m_directory).filePath(QStringLiteral("assets"));
}

void MeetingPresentationThemeStore::setError(const std::optional<QString>& message)
{
    m_errorMessage = message;
    if (message)
        qCWarning(lcPresentationDesigns).noquote() << *message;
}

void MeetingPresentationThemeStore::makeFolders() const
{
    meetingfiles::makePrivateFolder(m_directory);
    meetingfiles::makePrivateFolder(assetsDirectory());
    // An assets entry that resolves anywhere other than directly inside the store folder, such as
    // a link to another place, makes load, save and importImage fail.
    if (!isDirectChild(assetsDirectory(), m_directory))
        throw PresentationStoreError(PresentationStoreError::Kind::invalidAsset);
}

void MeetingPresentationThemeStore::load()
{
    m_isBatching = true;
    bool fileExists = false;
    try {
        makeFolders();
        const QString path = themesFilePath();
        // A dangling link counts as present, so it is treated as unreadable and later moved aside
        // rather than replaced.
        fileExists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
        if (fileExists) {
            // Read only as a regular file of its own: a link in its place is refused, not followed.
            const QByteArray bytes = meetingfiles::readAll(path);
            QJsonParseError parseError{};
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
            if (parseError.error != QJsonParseError::NoError || !document.isObject())
                throw PresentationStoreError(PresentationStoreError::Kind::invalidState);
            const QJsonObject state = document.object();
            const QJsonValue version = state.value(QLatin1String("version"));
            const QJsonValue current = state.value(QLatin1String("current"));
            const QJsonValue saved = state.value(QLatin1String("savedThemes"));
            if (!version.isDouble() || !current.isObject() || !saved.isArray())
                throw PresentationStoreError(PresentationStoreError::Kind::invalidState);
            // Only version 1 is accepted; 2 or 1.5 gives unsupportedVersion.
            if (version.toDouble() != 1)
                throw PresentationStoreError(PresentationStoreError::Kind::unsupportedVersion);
            const std::optional<MeetingPresentationTheme> currentTheme = MeetingPresentationTheme::fromJson(current);
            if (!currentTheme)
                throw PresentationStoreError(PresentationStoreError::Kind::invalidState);
            QList<MeetingPresentationTheme> themes;
            QSet<QUuid> ids;
            for (const QJsonValue& value : saved.toArray()) {
                const std::optional<MeetingPresentationTheme> theme = MeetingPresentationTheme::fromJson(value);
                // One unreadable saved design or a repeated id refuses the whole file instead of
                // dropping that entry.
                if (!theme || ids.contains(theme->id))
                    throw PresentationStoreError(PresentationStoreError::Kind::invalidState);
                ids.insert(theme->id);
                themes.append(theme->sanitized(m_fontNames));
            }
            m_current = currentTheme->sanitized(m_fontNames);
            m_savedThemes = themes;
        }
    } catch (...) {
        // Any failure, including folder creation, falls back to the monochrome design with no
        // saved designs.
        m_current = MeetingPresentationTheme::monochrome();
        m_savedThemes.clear();
        QString message = QStringLiteral("Presentation designs could not be loaded: ") + errorText(std::current_exception());
        // The unreadable file is marked to be moved on the next save under a name stamped with the
        // injected clock's time in UTC.
        if (fileExists) {
            m_unreadableFileInPlace = true;
            m_unreadableCopyPath = QDir(m_directory).filePath(
                QStringLiteral("themes.unreadable-%1.json").arg(m_clock().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
            message += QStringLiteral(" Before designs are saved again it is kept as %1.").arg(m_unreadableCopyPath);
        }
        setError(message);
    }
    m_isBatching = false;
}

void MeetingPresentationThemeStore::setCurrent(const MeetingPresentationTheme& theme)
{
    m_current = theme;
    commitCurrent();
    emit changed();
}

void MeetingPresentationThemeStore::commitCurrent()
{
    if (m_isBatching)
        return;
    // Everything but the name is sanitised in memory; the name is only cut to 100 characters so
    // one being typed keeps its spaces or stays blank, while the file still gets the trimmed name
    // or "Untitled design".
    MeetingPresentationTheme candidate = m_current.sanitized(m_fontNames);
    candidate.name = m_current.name.left(100);
    if (candidate != m_current) {
        m_isBatching = true;
        m_current = candidate;
        m_isBatching = false;
    }
    save();
}

void MeetingPresentationThemeStore::save()
{
    try {
        makeFolders();
        const QString path = themesFilePath();
        // Whatever could not be read goes aside as it is (a link is moved, not followed) before
        // a design file takes its place.
        if (m_unreadableFileInPlace && (QFileInfo::exists(path) || QFileInfo(path).isSymLink())) {
            // If the rename fails, the file stays, the flag stays set and nothing is written, so
            // the next save tries again.
            if (!QFile::rename(path, m_unreadableCopyPath))
                throw MeetingFileError(QStringLiteral("The unreadable file %1 could not be kept as %2.").arg(path, m_unreadableCopyPath));
            qCInfo(lcPresentationDesigns).noquote() << "Kept the unreadable presentation designs as" << m_unreadableCopyPath;
        }
        // The state file must resolve directly into the store folder; a themes.json link pointing
        // elsewhere is refused.
        if (!isDirectChild(path, m_directory))
            throw PresentationStoreError(PresentationStoreError::Kind::invalidAsset);
        m_unreadableFileInPlace = false;
        QJsonArray saved;
        for (const MeetingPresentationTheme& theme : std::as_const(m_savedThemes))
            saved.append(theme.sanitized(m_fontNames).toJson());
        const QJsonObject state{
            {QStringLiteral("version"), 1},
            {QStringLiteral("current"), m_current.sanitized(m_fontNames).toJson()},
            {QStringLiteral("savedThemes"), saved},
        };
        meetingfiles::writeAtomically(path, QJsonDocument(state).toJson(QJsonDocument::Indented));
        // Success clears any earlier error, including one left by load.
        setError(std::nullopt);
    } catch (...) {
        setError(QStringLiteral("Presentation design has unsaved changes: ") + errorText(std::current_exception()));
    }
    emit changed();
}

void MeetingPresentationThemeStore::saveCurrentTheme(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        setError(QStringLiteral("Give this presentation design a name before saving."));
        emit changed();
        return;
    }
    m_isBatching = true;
    m_current.name = trimmed.left(100);
    bool replaced = false;
    // Matching is by id, not name: saving the same design as "Board" and then as "Board 2" leaves
    // one entry named "Board 2".
    for (MeetingPresentationTheme& theme : m_savedThemes) {
        if (theme.id == m_current.id) {
            theme = m_current;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_savedThemes.append(m_current);
    m_isBatching = false;
    save();
}

void MeetingPresentationThemeStore::loadTheme(const MeetingPresentationTheme& theme)
{
    m_isBatching = true;
    // The copy keeps the saved id, tying later saves of the current design to that entry.
    m_current = theme.sanitized(m_fontNames);
    m_isBatching = false;
    save();
}

void MeetingPresentationThemeStore::deleteTheme(const MeetingPresentationTheme& theme)
{
    m_isBatching = true;
    // Every entry with that id goes; a current design with the same id is replaced by a fresh
    // monochrome one with a new id.
    m_savedThemes.removeIf([&](const MeetingPresentationTheme& saved) { return saved.id == theme.id; });
    if (m_current.id == theme.id)
        m_current = MeetingPresentationTheme::monochrome();
    m_isBatching = false;
    save();
}

void MeetingPresentationThemeStore::newTheme()
{
    MeetingPresentationTheme theme = MeetingPresentationTheme::monochrome();
    theme.name = QStringLiteral("Untitled design");
    setCurrent(theme);
}

void MeetingPresentationThemeStore::importImage(const QString& filePath, bool isLogo)
{
    using Kind = PresentationStoreError::Kind;
    const QFileInfo info(filePath);
    // Checks run before any full decode: existence, regular file, source byte size, then the
    // header's dimensions.
    if (!info.exists())
        throw MeetingFileError(QStringLiteral("The file %1 could not be read: it does not exist.").arg(filePath));
    if (!info.isFile())
        throw PresentationStoreError(Kind::invalidImage);
    if (info.size() > imageByteLimit)
        throw PresentationStoreError(Kind::imageTooLarge);
    // The header's size is checked before a single pixel is decoded.
    const std::optional<QSize> size = m_codec.readSize ? m_codec.readSize(filePath) : std::nullopt;
    if (!size)
        throw PresentationStoreError(Kind::invalidImage);
    // The product is taken in 64 bits, so e.g. 50000 × 50000 = 2.5e9 is compared correctly instead
    // of overflowing int.
    if (size->width() <= 0 || size->height() <= 0 || qint64(size->width()) * qint64(size->height()) > imagePixelLimit)
        throw PresentationStoreError(Kind::imageTooLarge);
    const std::optional<QByteArray> png = m_codec.encodePng ? m_codec.encodePng(filePath) : std::nullopt;
    if (!png || png->isEmpty())
        throw PresentationStoreError(Kind::invalidImage);
    // The re-encoded PNG must also fit the byte limit, as it can be larger than the source.
    if (png->size() > imageByteLimit)
        throw PresentationStoreError(Kind::imageTooLarge);
    makeFolders();
    // An upper-case UUID plus ".png" is new for each import and passes isSafeAssetName.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    const QString target = QDir(assetsDirectory()).filePath(name);
    if (!isDirectChild(target, assetsDirectory()))
        throw PresentationStoreError(Kind::invalidAsset);
    meetingfiles::writeAtomically(target, *png);
    MeetingPresentationTheme theme = m_current;
    if (isLogo)
        theme.logoFileName = name;
    else
        theme.backgroundImageFileName = name;
    // The asset is written before the design names it; setCurrent then writes the state file
    // unless batching.
    setCurrent(theme);
}

std::optional<QString> MeetingPresentationThemeStore::imagePath(const std::optional<QString>& fileName) const
{
    // A path is returned only for a safe name whose file exists and resolves directly inside an
    // assets folder that itself lies directly in the store folder.
    if (!fileName || !MeetingPresentationTheme::isSafeAssetName(*fileName))
        return std::nullopt;
    if (!isDirectChild(assetsDirectory(), m_directory))
        return std::nullopt;
    const QString path = QDir(assetsDirectory()).filePath(*fileName);
    if (!QFileInfo::exists(path) || !isDirectChild(path, assetsDirectory()))
        return std::nullopt;
    return path;
}

#include "moc_MeetingPresentationThemeStore.cpp"
