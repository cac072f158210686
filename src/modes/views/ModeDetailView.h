#pragma once

#include "modes/Mode.h"

#include <QUuid>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppIconService;
class FaviconService;
class KitLabel;
class ModesViewModel;
class Pasteboard;
class QLabel;
class QMessageBox;
class QVBoxLayout;
class Scheduler;
class StylableTextEditor;
class StylableTextField;
class StyleBarButton;
class UnifiedSearchService;
class UnifiedSearchView;

// The editor of one style: its name, voice trigger, prompt and applications, every change
// stored at once, and a tester that runs the prompt on a sample text. The editor is bound to a
// style by id: each change replaces the listed style with that id and saves it, and is dropped
// when no listed style has the id any more. The search text and the tester stay as they are when
// the editor is bound to another style; the fields follow the style.
class ModeDetailView : public QWidget {
    Q_OBJECT
public:
    // Sends the sample text with the instruction for an edit; the edited text, or nothing when
    // the request failed.
    using TestRequest = std::function<QCoro::Task<std::optional<QString>>(QString text, QString instruction)>;

    struct Services {
        ModesViewModel& modes;
        AppIconService& appIcons;
        FaviconService& favicons;
        UnifiedSearchService& applicationSearch;
        Scheduler& scheduler;
        Pasteboard& pasteboard;
        TestRequest runTest;
    };

    static constexpr qint64 copyFeedbackMs = 1500;

    ModeDetailView(const Services& services, std::function<void()> onDelete, QWidget* parent = nullptr);

    void bind(const QUuid& id);
    QUuid modeId() const { return m_modeId; }
    // The bound style as listed; nothing once it is gone.
    std::optional<Mode> mode() const;

    void addApp(const QString& name);
    void removeApp(const QString& name);
    void removeWebsite(const QString& domain);
    void runTest();
    void copyOutput();

    // The parts, for the page's tests.
    StylableTextField* nameField() const { return m_name; }
    StylableTextField* triggerField() const { return m_trigger; }
    StylableTextEditor* promptEditor() const { return m_prompt; }
    UnifiedSearchView* applicationSearch() const { return m_search; }
    QWidget* entriesArea() const { return m_entries; }
    // Names of the application rows and domains of the website rows, as shown.
    QStringList shownApps() const { return m_shownApps; }
    QStringList shownWebsites() const { return m_shownWebsites; }
    QMessageBox* duplicateAlert() const { return m_duplicateAlert; }
    StyleBarButton* deleteButton() const { return m_delete; }
    StylableTextEditor* testInput() const { return m_testInput; }
    StyleBarButton* runButton() const { return m_run; }
    StyleBarButton* testingBar() const { return m_testing; }
    KitLabel* testErrorLabel() const { return m_testError; }
    QWidget* resultArea() const { return m_result; }
    StylableTextEditor* testOutput() const { return m_testOutput; }
    StyleBarButton* copyButton() const { return m_copy; }

private:
    void write(const Mode& mode);
    void modeChanged();
    void rebuildEntries(const Mode& mode);
    void updateRunButton();
    void setCopyFeedback(bool shown);
    QCoro::Task<> sendTest(QString text, QString instruction);

    Services m_services;
    std::function<void()> m_onDelete;
    QUuid m_modeId;
    StylableTextField* m_name;
    StylableTextField* m_trigger;
    StylableTextEditor* m_prompt;
    UnifiedSearchView* m_search;
    QWidget* m_entries;
    QVBoxLayout* m_entriesLayout;
    QStringList m_shownApps;
    QStringList m_shownWebsites;
    QMessageBox* m_duplicateAlert = nullptr;
    StylableTextEditor* m_testInput;
    StyleBarButton* m_run;
    StyleBarButton* m_testing;
    KitLabel* m_testError;
    QWidget* m_result;
    StylableTextEditor* m_testOutput;
    StyleBarButton* m_copy;
    StyleBarButton* m_delete;
    bool m_testRunning = false;
};
