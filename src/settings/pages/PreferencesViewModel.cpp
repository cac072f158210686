/*
 * Implements the Preferences page by reading each value straight from the user defaults on every
 * getter call and writing it back in each setter, so the page keeps no copy of its own. All four
 * setters emit the single changed() signal without comparing old and new values, so a view rereads
 * every property after any write.
 */
#include "settings/pages/PreferencesViewModel.h"

#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

#include <QLocale>

#include <utility>

namespace {

// Wraps a Latin-1 key constant from UserDefaultsKeys as a QString.
QString key(const char* name)
{
    return QLatin1String(name);
}

} // namespace

PreferencesViewModel::PreferencesViewModel(UserDefaults& defaults, DockVisibility applyDockVisibility, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_applyDockVisibility(std::move(applyDockVisibility))
{
}

QStringList PreferencesViewModel::secondaryLanguageCodes()
{
    return {QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("it"),
            QStringLiteral("pt"), QStringLiteral("nl"), QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("ru"),
            QStringLiteral("ko"), QStringLiteral("hi"), QStringLiteral("ar"), QStringLiteral("tr"), QStringLiteral("pl"),
            QStringLiteral("uk"), QStringLiteral("sv"), QStringLiteral("fi"), QStringLiteral("da"), QStringLiteral("no")};
}

// QLocale returns AnyLanguage for a code it does not recognise and C for the C locale; both cases,
// and an empty name, fall back to the raw code.
QString PreferencesViewModel::languageName(const QString& code)
{
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    const QString name = QLocale::languageToString(language);
    return name.isEmpty() ? code : name;
}

QString PreferencesViewModel::secondaryLanguage() const
{
    // An absent key and a stored empty string both read as "es", so the picker has a selection
    // before the user ever chose one.
    const QString stored = m_defaults.stringValue(key(UserDefaultsKeys::localTranscriptionSecondaryLanguage)).value_or(QString());
    return stored.isEmpty() ? QStringLiteral("es") : stored;
}

bool PreferencesViewModel::alsoKeepOnClipboard() const
{
    return m_defaults.boolValue(key(UserDefaultsKeys::alsoKeepOnClipboard));
}

bool PreferencesViewModel::cleanUpDictation() const
{
    return m_defaults.boolValue(key(UserDefaultsKeys::cleanUpDictation));
}

bool PreferencesViewModel::hideDockIcon() const
{
    return m_defaults.boolValue(key(UserDefaultsKeys::hideDockIcon));
}

void PreferencesViewModel::setSecondaryLanguage(const QString& code)
{
    m_defaults.setString(key(UserDefaultsKeys::localTranscriptionSecondaryLanguage), code);
    emit changed();
}

void PreferencesViewModel::setAlsoKeepOnClipboard(bool value)
{
    m_defaults.setBool(key(UserDefaultsKeys::alsoKeepOnClipboard), value);
    emit changed();
}

void PreferencesViewModel::setCleanUpDictation(bool value)
{
    m_defaults.setBool(key(UserDefaultsKeys::cleanUpDictation), value);
    emit changed();
}

void PreferencesViewModel::setHideDockIcon(bool value)
{
    // The write comes before the hook because the hook reads hideDockIcon back from the defaults;
    // when no hook was given, only the stored value changes.
    m_defaults.setBool(key(UserDefaultsKeys::hideDockIcon), value);
    if (m_applyDockVisibility)
        m_applyDockVisibility();
    emit changed();
}

#include "moc_PreferencesViewModel.cpp"
