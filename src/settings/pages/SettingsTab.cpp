/*
 * Maps SettingsTab values to their stored text and to the titles, subtitles and symbols of the
 * settings sidebar. rawValue and fromRawValue scan one seven-entry table in both directions, while
 * allCases, title, subtitle and symbol cover only the four tabs the sidebar shows, and selectable
 * folds the settings tab into preferences.
 */
#include "settings/pages/SettingsTab.h"

#include <array>
#include <utility>

namespace {

// privacyStorage's text is "permissions", not its enum name, so fromRawValue("permissions") yields
// privacyStorage and fromRawValue("privacyStorage") yields nothing.
constexpr std::array<std::pair<SettingsTab, const char*>, 7> rawValues{{
    {SettingsTab::providers, "providers"},
    {SettingsTab::vocabulary, "vocabulary"},
    {SettingsTab::dictionary, "dictionary"},
    {SettingsTab::settings, "settings"},
    {SettingsTab::preferences, "preferences"},
    {SettingsTab::privacyStorage, "permissions"},
    {SettingsTab::updates, "updates"},
}};

} // namespace

namespace SettingsTabs {

QString rawValue(SettingsTab tab)
{
    for (const auto& [candidate, text] : rawValues) {
        if (candidate == tab)
            return QString::fromLatin1(text);
    }
    // Reached only for a value absent from the table.
    return {};
}

std::optional<SettingsTab> fromRawValue(const QString& text)
{
    for (const auto& [tab, raw] : rawValues) {
        // The comparison is exact and case-sensitive, so "Providers" gives nullopt.
        if (text == QLatin1String(raw))
            return tab;
    }
    return std::nullopt;
}

QList<SettingsTab> allCases()
{
    // The sidebar order; vocabulary, dictionary and settings are left out, and title, subtitle and
    // symbol return empty strings for them.
    return {SettingsTab::providers, SettingsTab::preferences, SettingsTab::privacyStorage, SettingsTab::updates};
}

SettingsTab selectable(SettingsTab tab)
{
    // Every other tab passes through unchanged.
    return tab == SettingsTab::settings ? SettingsTab::preferences : tab;
}

QString title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::providers: return QStringLiteral("AI Assistant");
    case SettingsTab::preferences: return QStringLiteral("Preferences");
    case SettingsTab::privacyStorage: return QStringLiteral("Privacy & Storage");
    case SettingsTab::updates: return QStringLiteral("Check Updates");
    default: return {};
    }
}

QString subtitle(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::providers: return QStringLiteral("OpenAI");
    case SettingsTab::preferences: return QStringLiteral("Shortcuts and behaviour");
    case SettingsTab::privacyStorage: return QStringLiteral("Permissions and data");
    case SettingsTab::updates: return QStringLiteral("Version and updates");
    default: return {};
    }
}

QString symbol(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::providers: return QStringLiteral("wand.and.sparkles");
    case SettingsTab::preferences: return QStringLiteral("slider.horizontal.3");
    case SettingsTab::privacyStorage: return QStringLiteral("lock.shield");
    case SettingsTab::updates: return QStringLiteral("arrow.triangle.2.circlepath");
    default: return {};
    }
}

} // namespace SettingsTabs
