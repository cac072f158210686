#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class ProviderConnection;
class Tool;
class ToolSettingsStore;

// The voice tools list of the Tools page (shown on its own and inside the providers page): one
// record per tool, kept in step with the shared switch. AI Edit cannot be switched on without a
// verified OpenAI provider (apiKeyRequired() asks the page to say so instead), and an "on" found
// without one is switched off, in the record and in the store.
//
// Each page builds its own records; they take the store's value each time the page appears and
// do not follow it while the page stays open. Main thread only.
class SettingsToolsViewModel : public QObject {
    Q_OBJECT
public:
    SettingsToolsViewModel(ToolSettingsStore& toolSettings, ProviderConnection& connection, QObject* parent = nullptr);

    const QList<Tool*>& tools() const { return m_tools; }

    // The page appeared: the records take the store's value on the next turn of the event loop.
    void appear();
    // The records take the store's value now; a stale "on" is switched off.
    QCoro::Task<> synchronize();
    // The user flipped a tool's switch.
    QCoro::Task<> setToolEnabled(Tool* tool, bool enabled);

signals:
    // Switching on was refused: the provider is not verified.
    void apiKeyRequired(const QString& providerName, const QString& providerId);

private:
    void toolChanged(Tool* tool, const QString& voiceCommand, bool wasEnabled);

    ToolSettingsStore& m_toolSettings;
    ProviderConnection& m_connection;
    QList<Tool*> m_tools;
};
