#pragma once

#include <QObject>
#include <QString>

// Starts the application when the user logs in, through an XDG autostart entry
// (<config>/autostart/quillvoice.desktop). `isEnabled` is read once at construction: true only
// when our entry exists and is not switched off (Hidden, or the desktop's own enabled key set to
// false); afterwards it changes only through enable() and disable(). Failures change nothing but
// a log line.
class LaunchAtLoginService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
public:
    // `autostartFolder` is usually <XDG config>/autostart; `executable` the program to start.
    LaunchAtLoginService(QString autostartFolder, QString executable, QObject* parent = nullptr);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static LaunchAtLoginService& shared();

    static QString defaultAutostartFolder();
    QString entryPath() const;

    bool isEnabled() const { return m_isEnabled; }

    void enable();
    void disable();

    // The desktop entry's Exec value for `program`: quoted, with the characters the desktop
    // entry format reserves escaped, so any path starts exactly that program.
    static QString execValue(const QString& program);

signals:
    void isEnabledChanged(bool enabled);

private:
    bool readStatus() const;
    void setEnabled(bool enabled);

    QString m_folder;
    QString m_executable;
    bool m_isEnabled = false;
};
