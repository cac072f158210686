/*
 * Builds the History and Import pages, each with a new view-model that is parented to its page so
 * that both are deleted together. The audio-player factory and the transcript note writer are made
 * once here and lent to every page, so this object must outlive the pages it makes. The Import
 * page asks for provider verification and builds API-key sheets through callbacks, at the moment
 * they are needed.
 */
#include "app/HistoryPages.h"

#include "app/AppServices.h"
#include "history/TranscribeFileViewModel.h"
#include "history/TranscriptNoteWriter.h"
#include "history/TranscriptionHistoryViewModel.h"
#include "history/views/TranscribeFileView.h"
#include "history/views/TranscriptionHistoryView.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/linux/QtAudioPlayer.h"
#include "platform/linux/QtPasteboard.h"
#include "settings/providers/ProviderConnection.h"
#include "settings/providers/views/APIKeyRequiredView.h"
#include "storage/LocalStorageManager.h"

HistoryPages::HistoryPages(AppServices& services)
    : m_services(services)
    , m_players(std::make_unique<QtAudioPlayerFactory>())
    , m_noteWriter(std::make_unique<TranscriptNoteWriter>(services.notes(), services.database(), services.databaseWorker()))
{
}

HistoryPages::~HistoryPages() = default;

QWidget* HistoryPages::makeHistoryPage(QWidget* parent) const
{
    // Made without a parent because the view needs it at construction; it is parented to the page
    // just below.
    auto* viewModel = new TranscriptionHistoryViewModel(m_services.transcriptionManager());
    auto* page = new TranscriptionHistoryView(*viewModel, m_services.pasteboard(), *m_players, parent);
    viewModel->setParent(page);
    return page;
}

QWidget* HistoryPages::makeImportPage(QWidget* parent) const
{
    // Taken as a pointer so that the callback asks the connection whether the key is verified each
    // time, rather than fixing the answer now.
    ProviderConnection* provider = &m_services.providerConnection();
    auto* viewModel = new TranscribeFileViewModel(TranscribeFileViewModel::Services{
        m_services.recordingTranscriber(), m_services.modelManager(), m_services.chat(),
        *m_noteWriter, m_services.pasteboard(), m_services.userDefaults(), m_services.notificationCenter(), m_services.scheduler(),
        m_services.localStorage().storageConfiguration().recordingsDirectory,
        [provider] { return provider->isProviderVerified(); }});
    // "Format" without a verified key: the sheet that leads to OpenAI's page in the settings.
    UserDefaults& defaults = m_services.userDefaults();
    NotificationCenter& notifications = m_services.notificationCenter();
    // Each call builds a new dialog parented to the widget it is given.
    auto apiKeySheet = [&defaults, &notifications](QWidget* over) -> QDialog* {
        return new APIKeyRequiredView(QStringLiteral("OpenAI"), QStringLiteral("openai"), defaults, notifications, over);
    };
    auto* page = new TranscribeFileView(*viewModel, apiKeySheet, parent);
    viewModel->setParent(page);
    return page;
}
