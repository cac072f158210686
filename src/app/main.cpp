#include "activity/ActivityManager.h"
#include "app/ApplicationLog.h"
#include "app/LogMessageHandler.h"
#include "app/OldLoggingService.h"
#include "library/TagsManager.h"
#include "notes/NotesManager.h"
#include "platform/AppLog.h"
#include "processing/DictionaryManager.h"
#include "processing/ParserService.h"
#include "recognition/LocalTranscriptionInitializer.h"
#include "recognition/ModelDownloader.h"
#include "recognition/WhisperService.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"
#include "storage/WhisperModelCatalog.h"
#include "tasks/TasksManager.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillvoice"));
    QApplication::setOrganizationName(QStringLiteral("Quillvoice"));

    // Every area's log lines go to the log file from here on.
    LogMessageHandler logHandler(OldLoggingService::shared());
    DatabaseManager::shared();
    LocalTranscriptionDatabase::shared();
    // Recordings folder with its hourly clean-up, the history list, and the model table brought in
    // line with the built-in model list.
    LocalStorageManager::shared();
    LocalTranscriptionManager::shared();
    WhisperModelCatalog::logModelSources();
    WhisperModelCatalog::shared().updateBundledModelAvailability();
    // The stores of statistics, notes, tasks and tags; the task store also feeds the task figures
    // of the statistics.
    ActivityManager::shared();
    NotesManager::shared();
    TasksManager::shared();
    TagsManager::shared();
    // The text processor and the dictionary manager, whose caches follow the data-change
    // notifications for the whole run.
    DictionaryManager::shared();
    ParserService::shared();
    // The recogniser front restores the chosen speech model and loads it in the background; the
    // model downloader is ready for onboarding.
    WhisperService::shared().preloadModel();
    ModelDownloader::shared();
    AppLog::write(lcApp(), "main()", QStringLiteral("Application started"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillvoice"));
    window.resize(1020, 640);
    window.setMinimumSize(1020, 640);
    window.setMaximumSize(1600, 1200);
    window.setCentralWidget(new QLabel(QStringLiteral("Quillvoice"), &window));
    window.show();
    // With the main window: the models shipped with the application, the model table's default
    // and the local transcription coordinator (which brings up the speech-model choice).
    LocalTranscriptionInitializer::shared().initialize();

    return app.exec();
}
