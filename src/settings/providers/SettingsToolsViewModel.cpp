/*
 * Keeps the tool records in step with ToolSettingsStore. synchronize() sets each record from the
 * store and, for AI Edit, asks the connection whether the provider is verified, switching both the
 * record and the store off if it is not. setToolEnabled() runs the same check before AI Edit may
 * turn on; when it fails it emits apiKeyRequired and leaves the record unchanged. toolChanged()
 * writes the AI Edit switch back to the store.
 */
#include "settings/providers/SettingsToolsViewModel.h"

#include "settings/Tool.h"
#include "settings/ToolSettingsStore.h"
#include "settings/providers/ProviderConnection.h"

#include <QPointer>
#include <QTimer>

namespace {

bool isAIEdit(const Tool* tool)
{
    return tool->id() == QLatin1String(Tool::aiEditId);
}

} // namespace

SettingsToolsViewModel::SettingsToolsViewModel(ToolSettingsStore& toolSettings, ProviderConnection& connection, QObject* parent)
    : QObject(parent)
    , m_toolSettings(toolSettings)
    , m_connection(connection)
{
    m_tools.append(Tool::makeAIEdit(this));
}

void SettingsToolsViewModel::appear()
{
    // Deferred, so that appearing changes no state while the page is being laid out.
    QTimer::singleShot(0, this, [this] { synchronize(); });
}

QCoro::Task<> SettingsToolsViewModel::synchronize()
{
    QPointer<SettingsToolsViewModel> self(this);
    // A copy is iterated because the loop suspends at each await.
    const QList<Tool*> tools = m_tools;
    for (Tool* tool : tools) {
        // Any tool other than AI Edit is set off. Example: the store says on but the provider is
        // not verified, so the record goes on, and after the await both the record and the store
        // go off.
        const bool wanted = isAIEdit(tool) && m_toolSettings.aiEditEnabled();
        tool->setIsEnabled(wanted);
        if (!wanted)
            continue;
        const bool verified = co_await m_connection.isProviderVerified();
        if (!self)
            co_return;
        if (!verified) {
            tool->setIsEnabled(false);
            m_toolSettings.setAiEditEnabled(false);
        }
    }
}

QCoro::Task<> SettingsToolsViewModel::setToolEnabled(Tool* tool, bool enabled)
{
    // The guard watches the tool rather than the view model; if the tool is destroyed during the
    // await, nothing more happens.
    QPointer<Tool> guard(tool);
    if (enabled && isAIEdit(tool)) {
        const bool verified = co_await m_connection.isProviderVerified();
        if (!guard)
            co_return;
        if (!verified) {
            emit apiKeyRequired(QStringLiteral("OpenAI"), QLatin1String(ProviderConnection::providerId));
            co_return;
        }
    }
    const bool wasEnabled = tool->isEnabled();
    tool->setIsEnabled(enabled);
    // Only AI Edit passes its voice command; toolChanged ignores both extra arguments.
    toolChanged(tool, isAIEdit(tool) ? tool->voiceCommand() : QString(), wasEnabled);
}

void SettingsToolsViewModel::toolChanged(Tool* tool, const QString&, bool)
{
    if (isAIEdit(tool))
        m_toolSettings.setAiEditEnabled(tool->isEnabled());
}

#include "moc_SettingsToolsViewModel.cpp"
