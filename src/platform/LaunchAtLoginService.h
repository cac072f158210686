#pragma once

#include <QObject>
#include <QString>

// Starting the application when the user logs in: an XDG autostart entry
// (<config folder>/autostart/quillvoice.desktop) that runs this program. `isEnabled` is the entry
// as last known: read when the service is made, changed only when enabling or disabling worked.
// Main thread only.
class LaunchAtLoginService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)

public:
    // `autostartFolder` empty: the desktop's autostart folder under XDG_CONFIG_HOME (or
    // ~/.config). `program` empty: the running program.
    explicit LaunchAtLoginService(QString autostartFolder = {}, QString program = {}, QObject* parent = nullptr);

    static LaunchAtLoginService& shared();

    bool isEnabled() const { return m_enabled; }
    QString entryPath() const;

    // Each logs its outcome; a failure leaves isEnabled as it was.
    void enable();
    void disable();

signals:
    void isEnabledChanged(bool enabled);

private:
    void setEnabled(bool enabled);

    QString m_folder;
    QString m_program;
    bool m_enabled = false;
};
