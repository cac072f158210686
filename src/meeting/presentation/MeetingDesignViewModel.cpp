/*
 * Turns editor actions into calls on the shared design store and keeps three pieces of view state
 * beside it: the selected saved design id, the last confirmation and the last image error. Single
 * edits copy the store's current design, change the copy and hand it back through setCurrent, so
 * the store sanitises and writes. Whole-design actions call the store directly, then set the
 * confirmation only when the store reports no error. The store's changed signal is relayed as this
 * object's changed, which it also emits when its own state moves.
 */
#include "meeting/presentation/MeetingDesignViewModel.h"

#include "meeting/model/MeetingFileError.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"

#include <algorithm>
#include <cmath>

namespace {

// UTF-16 units compared as the code points they encode: surrogates (which encode the points
// above U+FFFF) are moved above the rest of the basic plane.
char16_t codePointOrder(char16_t unit)
{
    // Surrogates D800–DFFF go up by 0x2000 to F800–FFFF and units E000–FFFF go down by 0x800 to
    // D800–F7FF, keeping order inside each group; e.g. U+E000 becomes 0xD800 while a high
    // surrogate 0xD800 becomes 0xF800, so characters above U+FFFF sort after the whole basic
    // plane.
    if (unit >= 0xD800 && unit < 0xE000)
        return char16_t(unit + 0x2000);
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    return unit;
}

// The mapped units are compared up to the shorter length and the first difference decides;
// otherwise the shorter string comes first, e.g. "Ab" before "Abc", and "Zapf" before "arial"
// because 'Z' is 0x5A and 'a' 0x61.
bool codePointLess(const QString& a, const QString& b)
{
    const qsizetype shared = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < shared; ++i) {
        const char16_t left = codePointOrder(a.at(i).unicode());
        const char16_t right = codePointOrder(b.at(i).unicode());
        if (left != right)
            return left < right;
    }
    return a.size() < b.size();
}

} // namespace

// Example: 0.125 as percent scales to 12.5, rounds to 13 and gives "13%"; 140 as points gives "140
// pt"; -0.5 as points rounds to -1.
QString MeetingDesignViewModel::shownValue(double value, Unit unit)
{
    const double scaled = unit == Unit::percent ? value * 100 : value;
    // std::round rounds halves away from zero; a value out of every range shows as 0.
    const double rounded = std::isfinite(scaled) ? std::round(scaled) : 0;
    // Magnitudes of 1e15 and more also show as 0, which keeps the conversion to qlonglong in
    // range.
    const qlonglong whole = std::abs(rounded) < 1e15 ? qlonglong(rounded) : 0;
    return QString::number(whole) + (unit == Unit::percent ? QStringLiteral("%") : QStringLiteral(" pt"));
}

QStringList MeetingDesignViewModel::fontChoices(const QStringList& installedFamilies)
{
    QStringList families = installedFamilies;
    std::sort(families.begin(), families.end(), codePointLess);
    families.prepend(QString::fromLatin1(MeetingPresentationTheme::systemFont));
    return families;
}

MeetingDesignViewModel::MeetingDesignViewModel(MeetingPresentationThemeStore& store, const QStringList& installedFamilies, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_fontFamilies(fontChoices(installedFamilies))
{
    connect(&m_store, &MeetingPresentationThemeStore::changed, this, &MeetingDesignViewModel::changed);
}

const MeetingPresentationTheme& MeetingDesignViewModel::current() const
{
    return m_store.current();
}

const QList<MeetingPresentationTheme>& MeetingDesignViewModel::savedThemes() const
{
    return m_store.savedThemes();
}

QStringList MeetingDesignViewModel::fontEntries() const
{
    QStringList entries = m_fontFamilies;
    // A current font missing from the list is added last so the picker can still show it, e.g. a
    // design using "Optima" when only "Arial" was taken gives "System", "Arial", "Optima".
    if (!entries.contains(current().fontName))
        entries.append(current().fontName);
    return entries;
}

void MeetingDesignViewModel::select(const std::optional<QUuid>& id)
{
    if (id == m_selectedThemeID)
        return;
    m_selectedThemeID = id;
    emit changed();
}

std::optional<MeetingPresentationTheme> MeetingDesignViewModel::selectedTheme() const
{
    if (!m_selectedThemeID)
        return std::nullopt;
    for (const MeetingPresentationTheme& theme : savedThemes())
        if (theme.id == *m_selectedThemeID)
            return theme;
    return std::nullopt;
}

std::optional<QString> MeetingDesignViewModel::statusLine() const
{
    if (m_store.errorMessage())
        return std::nullopt;
    return m_themeStatus;
}

std::optional<QString> MeetingDesignViewModel::errorLine() const
{
    return m_imageError ? m_imageError : m_store.errorMessage();
}

void MeetingDesignViewModel::edit(const std::function<void(MeetingPresentationTheme&)>& change)
{
    // The changed copy goes back whole; the store's commit cuts the name to 100 characters without
    // trimming it, sanitises the rest and writes unless it is batching.
    MeetingPresentationTheme theme = current();
    change(theme);
    m_store.setCurrent(theme);
}

void MeetingDesignViewModel::setName(const QString& name)
{
    edit([&](MeetingPresentationTheme& theme) { theme.name = name; });
}

void MeetingDesignViewModel::newTheme()
{
    // One write for the whole operation.
    m_store.setBatching(true);
    m_store.newTheme();
    m_store.setBatching(false);
    // With batching off again, this single save writes the design that the store's newTheme only
    // assigned.
    m_store.save();
    m_selectedThemeID.reset();
    m_themeStatus = m_store.errorMessage() ? std::nullopt : std::optional<QString>(QStringLiteral("New theme ready."));
    emit changed();
}

void MeetingDesignViewModel::saveTheme()
{
    m_store.saveCurrentTheme(current().name);
    // Also when refused: the picker then shows nothing unless the design was saved before.
    m_selectedThemeID = current().id;
    // current().name is read after the store trimmed it, so saving "  Board " confirms as "Saved
    // Board.".
    m_themeStatus = m_store.errorMessage() ? std::nullopt : std::optional<QString>(QStringLiteral("Saved ") + current().name + QLatin1Char('.'));
    emit changed();
}

void MeetingDesignViewModel::loadSelected()
{
    const std::optional<MeetingPresentationTheme> theme = selectedTheme();
    if (!theme)
        return;
    // The loaded design keeps the saved id, so a later saveTheme replaces that entry instead of
    // adding one.
    m_store.loadTheme(*theme);
    m_themeStatus = m_store.errorMessage() ? std::nullopt : std::optional<QString>(QStringLiteral("Loaded ") + theme->name + QLatin1Char('.'));
    emit changed();
}

void MeetingDesignViewModel::deleteSelected()
{
    const std::optional<MeetingPresentationTheme> theme = selectedTheme();
    if (!theme)
        return;
    m_store.deleteTheme(*theme);
    m_selectedThemeID.reset();
    emit changed();
}

void MeetingDesignViewModel::importImage(const QString& filePath, bool isLogo)
{
    try {
        // On success the store has already made the new asset current and written it; a throw
        // leaves the design as it was.
        m_store.importImage(filePath, isLogo);
    } catch (const MeetingFileError& failure) {
        m_imageError = failure.localizedDescription();
        emit changed();
        return;
    } catch (const std::exception& failure) {
        // The store's refusals carry their user-facing text.
        m_imageError = QString::fromUtf8(failure.what());
        emit changed();
        return;
    }
    if (isLogo)
        edit([](MeetingPresentationTheme& theme) { theme.showLogo = true; });
    m_imageError.reset();
    emit changed();
}

void MeetingDesignViewModel::removeImage(bool isLogo)
{
    if (isLogo) {
        edit([](MeetingPresentationTheme& theme) { theme.logoFileName.reset(); });
        edit([](MeetingPresentationTheme& theme) { theme.showLogo = false; });
    } else {
        edit([](MeetingPresentationTheme& theme) { theme.backgroundImageFileName.reset(); });
    }
}

#include "moc_MeetingDesignViewModel.cpp"
