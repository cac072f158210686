#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// The tabs of the settings content, with the text each is stored under in `pendingSettingsTab`.
// `settings` is an older name of `preferences` and is never selected; `vocabulary` and
// `dictionary` have no card in the sidebar and are reached through the pending tab only.
enum class SettingsTab {
    providers,
    vocabulary,
    dictionary,
    settings,
    preferences,
    privacyStorage,
    updates,
};

namespace SettingsTabs {

// The stored text: the case name, except "permissions" for privacyStorage.
QString rawValue(SettingsTab tab);
// Exact, case-sensitive match of a stored text; nothing for any other text.
std::optional<SettingsTab> fromRawValue(const QString& text);
// The tabs with a sidebar card, in sidebar order.
QList<SettingsTab> allCases();
// `settings` becomes `preferences`; every other tab stays.
SettingsTab selectable(SettingsTab tab);

// The sidebar card's texts and symbol name (empty for tabs without a card).
QString title(SettingsTab tab);
QString subtitle(SettingsTab tab);
QString symbol(SettingsTab tab);

} // namespace SettingsTabs

Q_DECLARE_METATYPE(SettingsTab)
