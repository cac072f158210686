#pragma once

#include <QObject>

class UserDefaults;

// The switch of the AI Edit voice tool, which the rest of the application obeys. It mirrors the
// user-defaults Boolean tool_ai_edit_enabled (registered default false), which this store alone
// writes; the voice command and the dictation read that key directly. The key is read once, when
// the store is made: changes made to it elsewhere are not followed.
//
// Main thread only.
class ToolSettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool aiEditEnabled READ aiEditEnabled WRITE setAiEditEnabled NOTIFY aiEditEnabledChanged)

public:
    explicit ToolSettingsStore(UserDefaults& defaults, QObject* parent = nullptr);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static ToolSettingsStore& shared();

    bool aiEditEnabled() const { return m_aiEditEnabled; }
    // Writes the value through to the user defaults at once, also when it does not change.
    void setAiEditEnabled(bool enabled);

signals:
    void aiEditEnabledChanged(bool enabled);

private:
    UserDefaults& m_defaults;
    bool m_aiEditEnabled = false;
};
