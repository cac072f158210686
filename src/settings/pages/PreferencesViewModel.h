#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class UserDefaults;

// The Preferences page's settings: the secondary dictation language and the three output
// switches. Every setter writes its user default at once (nothing is written before the user
// changes a control); the dictation reads them the next time it starts. Hiding the application
// from the taskbar also applies the change at once through the hook the application hands in.
// Main thread only.
class PreferencesViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString secondaryLanguage READ secondaryLanguage WRITE setSecondaryLanguage NOTIFY changed)
    Q_PROPERTY(bool alsoKeepOnClipboard READ alsoKeepOnClipboard WRITE setAlsoKeepOnClipboard NOTIFY changed)
    Q_PROPERTY(bool cleanUpDictation READ cleanUpDictation WRITE setCleanUpDictation NOTIFY changed)
    Q_PROPERTY(bool hideDockIcon READ hideDockIcon WRITE setHideDockIcon NOTIFY changed)

public:
    // Reads "hideDockIcon" again and applies it to the application's windows.
    using DockVisibility = std::function<void()>;

    PreferencesViewModel(UserDefaults& defaults, DockVisibility applyDockVisibility, QObject* parent = nullptr);

    // The 20 codes the language picker offers, in order.
    static QStringList secondaryLanguageCodes();
    // The language's name for the picker; the code itself when no name is known.
    static QString languageName(const QString& code);

    QString secondaryLanguage() const;
    bool alsoKeepOnClipboard() const;
    bool cleanUpDictation() const;
    bool hideDockIcon() const;

    void setSecondaryLanguage(const QString& code);
    void setAlsoKeepOnClipboard(bool value);
    void setCleanUpDictation(bool value);
    void setHideDockIcon(bool value);

signals:
    void changed();

private:
    UserDefaults& m_defaults;
    DockVisibility m_applyDockVisibility;
};
