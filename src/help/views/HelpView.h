#pragma once

#include "help/HelpDirectory.h"
#include "navigation/SidebarTab.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class AppSection;
class FFmpegVersion;
class HelpButton;
class HelpSearchField;
class HelpViewModel;
class KitLabel;
class NotificationCenter;
class QScrollArea;
class QVBoxLayout;
class ReferenceRow;
class ReferenceRowList;
class UrlOpener;
class UserDefaults;

// The help page "Hub": the community and support cards, then the directory of the voice commands
// that work for this user (the recording shortcut, the notes of the active list, the tasks of the
// current list, the tools), "Project Files" and the open-source acknowledgments. The search field
// keeps what matches; links go to the notes, tasks and settings pages ("NavigateToTab") and open
// web pages and the licence files with the desktop's applications.
class HelpView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        NotificationCenter& notifications;
        UserDefaults& defaults;
        UrlOpener& opener;
        // Where the licence files "LICENSE" and "THIRD-PARTY-NOTICES.txt" are looked for.
        QString resourcesFolder;
        // The ffmpeg executable the acknowledgments name; empty when none was found.
        QString ffmpegProgram;
    };

    HelpView(std::unique_ptr<HelpViewModel> model, Services services, QWidget* parent = nullptr, int horizontalPadding = 16);
    ~HelpView() override;

    HelpViewModel& viewModel() const { return *m_model; }
    // Whether every section has been made (the lower ones follow the first turns of the loop).
    bool isComplete() const { return m_sectionsBuilt == 8; }
    // Complete, every row of the note and task lists measured at its width, and the version of
    // ffmpeg known (the page has been shown).
    bool isSettled() const;
    HelpSearchField* searchField() const { return m_search; }
    QString searchText() const;
    void setSearchText(const QString& text);

    // The parts of the page, for tests and for people reading the page's structure.
    QWidget* communityBlock() const { return m_community; }
    QWidget* directoryHeading() const { return m_directoryHeading; }
    QWidget* recordingSection() const { return m_recording; }
    KitLabel* hotkeyLabel() const { return m_hotkey; }
    AppSection* notesSection() const { return m_notesSection; }
    AppSection* tasksSection() const { return m_tasksSection; }
    AppSection* toolsSection() const { return m_toolsSection; }
    AppSection* projectFilesSection() const { return m_projectFiles; }
    AppSection* acknowledgmentsSection() const { return m_acknowledgments; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The rows the notes and tasks sections show now, top to bottom (command rows included).
    QList<ReferenceRowData> visibleRows(QWidget* section) const;
    // The texts shown in the tasks section's empty state; empty when none shows.
    QString tasksEmptyStateTitle() const;
    QList<HelpButton*> licenceButtons() const;
    QList<KitLabel*> ffmpegNotices() const { return m_ffmpegNotices; }

    // Posts "NavigateToTab" with the tab; nothing is stored.
    void navigateToTab(SidebarTab tab);
    void openInWorkspace(const QUrl& url);

signals:
    // Every section has been made.
    void completed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildCommunity();
    QWidget* buildRecording();
    AppSection* buildNotesSection();
    AppSection* buildTasksSection();
    AppSection* buildToolsSection();
    AppSection* buildProjectFiles();
    AppSection* buildAcknowledgments();
    QWidget* communityCard(const QString& symbol, const QString& title, const QString& detail, QWidget* trailing);
    QWidget* noticeBlock(const QString& symbol, const QString& title, const QList<KitLabel*>& texts, const QList<QWidget*>& links);
    HelpButton* sectionLink(const QString& text, SidebarTab tab, const QString& objectName);
    HelpButton* externalLink(const QString& label, const char* address, const QString& objectName);

    void buildNextSection();
    void reloadFromModel();
    void rebuildNotes();
    void rebuildTasks();
    void applySearch();
    void updateFFmpegNotices();

    std::unique_ptr<HelpViewModel> m_model;
    Services m_services;

    HelpSearchField* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    int m_sectionsBuilt = 0;
    bool m_reloadQueued = false;
    QWidget* m_community = nullptr;
    QWidget* m_directoryHeading = nullptr;
    QWidget* m_recording = nullptr;
    KitLabel* m_hotkey = nullptr;

    AppSection* m_notesSection = nullptr;
    ReferenceRowList* m_noteRows = nullptr;
    QList<NoteItem> m_orderedNotes;
    QList<NoteItem> m_builtNotes;
    bool m_notesBuilt = false;

    AppSection* m_tasksSection = nullptr;
    QVBoxLayout* m_tasksLayout = nullptr;
    QWidget* m_tasksBody = nullptr;
    QWidget* m_tasksEmpty = nullptr;
    QString m_tasksEmptyTitle;
    ReferenceRowList* m_taskRows = nullptr;
    std::optional<TaskList> m_builtTaskList;
    bool m_tasksBuilt = false;

    AppSection* m_toolsSection = nullptr;
    AppSection* m_projectFiles = nullptr;
    AppSection* m_acknowledgments = nullptr;
    QWidget* m_licenceRow = nullptr;
    QList<KitLabel*> m_ffmpegNotices;
    FFmpegVersion* m_ffmpeg = nullptr;
};
