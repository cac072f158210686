/*
 * Lists installed applications from the .desktop files in the XDG data folders and finds the file
 * of each application's icon. applications rebuilds the list only when a signature of the
 * application folders (modification times and entry counts) changes, and then drops the icon
 * misses remembered so far so that new icons can be found. iconFile caches the answers of
 * findIconFile, which searches the configured themes and hicolor by size before the pixmaps
 * folder. m_mutex guards the cached list, its signature and the icon cache; the signature walk and
 * the icon searches run outside it.
 */
#include "platform/linux/XdgInstalledApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

// In one folder the extensions are tried in this order, so a .png wins over an .svg of the same
// name.
const QStringList iconExtensions{QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")};

// Values of type string and localestring: \s, \n, \t, \r and \\ stand for themselves.
QString unescape(const QString& value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': result.append(QLatin1Char(' ')); break;
        case 'n': result.append(QLatin1Char('\n')); break;
        case 't': result.append(QLatin1Char('\t')); break;
        case 'r': result.append(QLatin1Char('\r')); break;
        // For any other escaped character the backslash is dropped, so "\\" gives one backslash
        // and "\;" gives ";". Example: "A\sB" becomes "A B".
        default: result.append(next); break;
        }
    }
    return result;
}

// The program an Exec line starts: its first word, after any "env NAME=value" prefix, without its
// folder.
QString executableOf(const QString& exec)
{
    // Example: "env LANG=C /usr/bin/foo %U" skips env and LANG=C and gives "foo".
    const QStringList words = exec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype index = 0;
    if (index < words.size() && QFileInfo(words.at(index)).fileName() == QLatin1String("env")) {
        ++index;
        while (index < words.size() && words.at(index).contains(QLatin1Char('=')))
            ++index;
    }
    if (index >= words.size())
        return {};
    QString program = words.at(index);
    program.remove(QLatin1Char('"'));
    return QFileInfo(program).fileName();
}

// The user's language as keys of localized values try it: "de_DE", then "de".
QStringList localeSuffixes()
{
    const QString name = QLocale::system().name();
    QStringList suffixes;
    // The "C" locale gives no suffix, so only the plain Name key is used.
    if (name != QLatin1String("C")) {
        suffixes.append(name);
        const QString language = name.section(QLatin1Char('_'), 0, 0);
        if (language != name)
            suffixes.append(language);
    }
    return suffixes;
}

// The size a theme folder holds ("48x48", "48x48@2", "scalable"), as a rank: 48 first, then
// the sizes nearest to it, scalable icons after every raster size.
int sizeRank(const QString& folder)
{
    if (folder == QLatin1String("scalable"))
        return 1000;
    bool ok = false;
    const int size = folder.section(QLatin1Char('x'), 0, 0).toInt(&ok);
    // Example: 48 ranks 0, 64 ranks 16 and 32 ranks 17, so at equal distance the larger size comes
    // first. A folder not starting with a number ranks 2000, after scalable.
    return ok ? std::abs(size - 48) + (size < 48 ? 1 : 0) : 2000;
}

} // namespace

XdgInstalledApplications::XdgInstalledApplications(QStringList themes)
    : m_themes(std::move(themes))
{
    // Empty theme names are dropped, and hicolor is moved or added to the end, so it appears
    // exactly once and is searched last.
    m_themes.removeAll(QString());
    m_themes.removeAll(QStringLiteral("hicolor"));
    m_themes.append(QStringLiteral("hicolor"));
}

QStringList XdgInstalledApplications::dataFolders()
{
    // These defaults are those of the XDG base directory rules when the variables are unset or
    // empty.
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    // The home folder comes first, so the user's files are read before the system's, and repeated
    // folders are kept once.
    QStringList folders{home};
    for (const QString& folder : system.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

std::optional<DesktopApplication> XdgInstalledApplications::readDesktopFile(const QString& path, const QString& id, bool* hidden)
{
    if (hidden)
        *hidden = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QHash<QString, QString> entry;
    // Only keys of the [Desktop Entry] group count, and reading stops at the first group that
    // follows it.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (inEntry)
                break;
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line starting with '=' has no key and is skipped.
        if (inEntry && equals > 0) {
            const QString key = line.left(equals).trimmed();
            // With duplicate keys, the first value wins.
            if (!entry.contains(key))
                entry.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    // Hidden=true is reported through `hidden` when the caller asks for it, and gives no
    // application.
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) {
        if (hidden)
            *hidden = true;
        return std::nullopt;
    }
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;

    DesktopApplication application;
    application.id = id;
    // Tries Name[de_DE], then Name[de], then the plain Name; an entry left without any name is
    // dropped.
    for (const QString& suffix : localeSuffixes()) {
        application.name = unescape(entry.value(QStringLiteral("Name[%1]").arg(suffix)));
        if (!application.name.isEmpty())
            break;
    }
    if (application.name.isEmpty())
        application.name = unescape(entry.value(QStringLiteral("Name")));
    if (application.name.isEmpty())
        return std::nullopt;
    application.icon = unescape(entry.value(QStringLiteral("Icon")));
    application.startupWmClass = unescape(entry.value(QStringLiteral("StartupWMClass")));
    application.executable = executableOf(unescape(entry.value(QStringLiteral("Exec"))));
    // A NoDisplay entry is still returned, with the flag set for the caller to decide.
    application.noDisplay = entry.value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    return application;
}

QList<DesktopApplication> XdgInstalledApplications::applications() const
{
    // Folders that change (an application installed or removed) change their modification time.
    QStringList applicationFolders;
    QString signature;
    for (const QString& dataFolder : dataFolders()) {
        const QString folder = dataFolder + QStringLiteral("/applications");
        const QFileInfo info(folder);
        if (!info.isDir())
            continue;
        applicationFolders.append(folder);
        // One unsorted walk counts the entries of the folder and of each folder below it; the
        // number of entries too: two changes within the clock's resolution keep the time.
        QMap<QString, int> entries{{folder, 0}};
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry = it.nextFileInfo();
            // Counts each entry under its parent folder, so adding or removing a file changes that
            // folder's count even when its time does not.
            ++entries[entry.path()];
            if (entry.isDir() && !entries.contains(entry.filePath()))
                entries.insert(entry.filePath(), 0);
        }
        for (auto each = entries.cbegin(); each != entries.cend(); ++each) {
            signature += each.key() + QLatin1Char(' ') + QString::number(QFileInfo(each.key()).lastModified().toMSecsSinceEpoch())
                + QLatin1Char(' ') + QString::number(each.value()) + QLatin1Char(';');
        }
    }

    const std::lock_guard lock(m_mutex);
    // An empty signature, with no applications folder at all, always leads to a new scan.
    if (signature == m_signature && !signature.isEmpty())
        return m_applications;

    QList<DesktopApplication> applications;
    QSet<QString> seen;
    for (const QString& folder : std::as_const(applicationFolders)) {
        QStringList files;
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        // Sorted so that the order within each folder does not depend on the directory walk.
        files.sort();
        for (const QString& path : std::as_const(files)) {
            // The id of applications/kde/org.kde.kate.desktop is "kde-org.kde.kate".
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // The first folder in dataFolders order claims an id. Because seen is filled before
            // the file is read, a hidden or non-application file in the home folder also hides a
            // system file with the same id.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (const std::optional<DesktopApplication> application = readDesktopFile(path, id))
                applications.append(*application);
        }
    }
    m_signature = signature;
    m_applications = applications;
    // An application installed since brings its icons: look again for those not found before.
    m_iconFiles.removeIf([](const auto& each) { return each.value().isEmpty(); });
    return applications;
}

QString XdgInstalledApplications::iconFile(const QString& icon) const
{
    if (icon.isEmpty())
        return {};
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_iconFiles.constFind(icon);
        // A theme icon not found is not searched for again until the applications change.
        if (found != m_iconFiles.cend() && (found->isEmpty() || QFileInfo::exists(*found)))
            return *found;
    }
    // The search runs without the lock, so two callers may search the same icon at once; the later
    // insert simply replaces the earlier one.
    const QString path = findIconFile(icon);
    // A miss for an absolute path is not cached, so that file is checked again on every call; a
    // theme name that was not found is cached as empty.
    if (!path.isEmpty() || !QDir::isAbsolutePath(icon)) {
        const std::lock_guard lock(m_mutex);
        m_iconFiles.insert(icon, path);
    }
    return path;
}

QString XdgInstalledApplications::findIconFile(const QString& icon) const
{
    if (QDir::isAbsolutePath(icon))
        return QFileInfo(icon).isFile() ? icon : QString();
    // A relative path with folders is not a theme name and finds nothing.
    if (icon.contains(QLatin1Char('/')))
        return {};
    // Some desktop files name the icon with its extension.
    QString name = icon;
    // Example: "firefox.png" is searched as "firefox".
    for (const QString& extension : iconExtensions) {
        if (name.endsWith(extension))
            name.chop(extension.size());
    }

    QStringList bases{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString& dataFolder : dataFolders())
        bases.append(dataFolder + QStringLiteral("/icons"));
    // Themes form the outer loop, so an icon in an earlier theme wins over hicolor, whichever base
    // folder holds it.
    for (const QString& theme : m_themes) {
        for (const QString& base : std::as_const(bases)) {
            const QDir themeFolder(base + QLatin1Char('/') + theme);
            if (!themeFolder.exists())
                continue;
            QStringList sizes = themeFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            // The stable sort keeps entryList's order among folders of equal rank.
            std::stable_sort(sizes.begin(), sizes.end(),
                             [](const QString& a, const QString& b) { return sizeRank(a) < sizeRank(b); });
            for (const QString& size : std::as_const(sizes)) {
                const QDir sizeFolder(themeFolder.filePath(size));
                for (const QString& context : sizeFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    for (const QString& extension : iconExtensions) {
                        const QString path = sizeFolder.filePath(context + QLatin1Char('/') + name + extension);
                        if (QFileInfo(path).isFile())
                            return path;
                    }
                }
            }
        }
    }
    // The pixmaps folder is searched only when no theme has the icon.
    for (const QString& extension : iconExtensions) {
        const QString path = QStringLiteral("/usr/share/pixmaps/") + name + extension;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}
