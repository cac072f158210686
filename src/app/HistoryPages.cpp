#include "app/HistoryPages.h"

#include "app/AppServices.h"
#include "history/TranscribeFileViewModel.h"
#include "history/TranscriptNoteWriter.h"
#include "history/TranscriptionHistoryViewModel.h"
#include "history/views/TranscribeFileView.h"
#include "history/views/TranscriptionHistoryView.h"
#include "platform/Scheduler.h"
#include "platform/linux/QtAudioPlayer.h"
#include "platform/linux/QtPasteboard.h"
#include "recognition/UnifiedModelManager.h"
#include "storage/KeychainManager.h"
#include "storage/LocalStorageManager.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// Reads the verified flag and the key on the thread pool: the key-ring may take its time.
QCoro::Task<bool> isOpenAIVerified(UserDefaults* defaults, KeychainManager* keychain)
{
    QFuture<bool> check = QtConcurrent::run([defaults, keychain] {
        return UnifiedModelManager::isProviderVerified(QString::fromLatin1(KeychainManager::openAIProviderId), *defaults, *keychain);
    });
    co_return co_await check;
}

} // namespace

HistoryPages::HistoryPages(AppServices& services)
    : m_services(services)
    , m_players(std::make_unique<QtAudioPlayerFactory>())
    , m_noteWriter(std::make_unique<TranscriptNoteWriter>(services.notes(), services.database(), services.databaseWorker()))
{
}

HistoryPages::~HistoryPages() = default;

QWidget* HistoryPages::makeHistoryPage(QWidget* parent) const
{
    auto* viewModel = new TranscriptionHistoryViewModel(m_services.transcriptionManager());
    auto* page = new TranscriptionHistoryView(*viewModel, m_services.pasteboard(), *m_players, parent);
    viewModel->setParent(page);
    return page;
}

QWidget* HistoryPages::makeImportPage(QWidget* parent) const
{
    UserDefaults* defaults = &m_services.userDefaults();
    KeychainManager* keychain = &m_services.keychain();
    auto* viewModel = new TranscribeFileViewModel(TranscribeFileViewModel::Services{
        m_services.ffmpeg(), m_services.whisper(), m_services.transcriptionCoordinator(), m_services.modelManager(), m_services.chat(),
        *m_noteWriter, m_services.pasteboard(), m_services.userDefaults(), m_services.notificationCenter(), m_services.scheduler(),
        m_services.localStorage().storageConfiguration().recordingsDirectory,
        [defaults, keychain] { return isOpenAIVerified(defaults, keychain); }});
    auto* page = new TranscribeFileView(*viewModel, {}, parent);
    viewModel->setParent(page);
    return page;
}
