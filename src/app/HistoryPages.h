#pragma once

#include <memory>

class AppServices;
class QtAudioPlayerFactory;
class QWidget;
class TranscriptNoteWriter;

// Makes the main window's History and Import pages, each with its view-model, over the
// application's services. The page host owns what it is given; the page owns its view-model.
class HistoryPages {
public:
    explicit HistoryPages(AppServices& services);
    ~HistoryPages();

    HistoryPages(const HistoryPages&) = delete;
    HistoryPages& operator=(const HistoryPages&) = delete;

    QWidget* makeHistoryPage(QWidget* parent) const;
    QWidget* makeImportPage(QWidget* parent) const;

private:
    AppServices& m_services;
    std::unique_ptr<QtAudioPlayerFactory> m_players;
    std::unique_ptr<TranscriptNoteWriter> m_noteWriter;
};
