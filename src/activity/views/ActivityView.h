#pragma once

#include "activity/statistics/ActivityViewModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ActivityDailyChart;
class KitLabel;
class QAbstractButton;
class QBoxLayout;
class QFileDialog;
class QMessageBox;
class QPropertyAnimation;
class QScrollArea;

// The statistics screen: the chart of the last 14 days, the lifetime word count with the time
// saved and its reset, and the notes and tasks cards with their backup buttons and links to the
// notes and tasks pages. Each time it is shown it loads its figures again and fades in over
// 0.3 seconds; while shown it follows the statistics notifications (see ActivityViewModel).
//
// The save and open panels are free-standing file dialogs limited to JSON; the error alert and
// the reset confirmation are window-modal message boxes. All of them are found by object name:
// "activityView.exportDialog", "activityView.importDialog", "activityView.errorAlert",
// "activityView.resetConfirmation".
class ActivityView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityView(std::unique_ptr<ActivityViewModel> model, QWidget* parent = nullptr);
    ~ActivityView() override;

    ActivityViewModel& model() const { return *m_model; }
    ActivityDailyChart* chart() const { return m_chart; }
    QWidget* chartPlaceholder() const { return m_placeholder; }
    QWidget* fadeOverlay() const { return m_overlay; }
    QPropertyAnimation* fade() const { return m_fade; }
    KitLabel* wordCountLabel() const { return m_wordCount; }
    KitLabel* timeLabel() const { return m_time; }
    QAbstractButton* resetButton() const { return m_resetButton; }
    KitLabel* valueLabel(ActivityViewModel::Backup kind) const;
    KitLabel* summaryLabel(ActivityViewModel::Backup kind) const;
    QAbstractButton* exportButton(ActivityViewModel::Backup kind) const;
    QAbstractButton* importButton(ActivityViewModel::Backup kind) const;
    QAbstractButton* manageLink(ActivityViewModel::Backup kind) const;

    // Opens the free-standing save panel for bytes already made, and the open panel.
    void exportToFile(ActivityViewModel::Backup kind, const QByteArray& data);
    void importFromFile(ActivityViewModel::Backup kind);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Card {
        KitLabel* value = nullptr;
        KitLabel* summary = nullptr;
        QAbstractButton* exportButton = nullptr;
        QAbstractButton* importButton = nullptr;
        QAbstractButton* link = nullptr;
    };

    QWidget* statisticsCard(const QString& title, const QString& value, const QString& symbol, const QString& subtitle,
                            const QString& actionTitle, SidebarTab tab);
    QWidget* lifetimeContent(const QString& title, const QString& symbol);
    QWidget* backupContent(ActivityViewModel::Backup kind, const QString& title, const QString& value, const QString& symbol,
                           const QString& subtitle, const QString& actionTitle, SidebarTab tab);
    void arrangeTime();
    void refreshStats();
    void refreshDays();
    void showLoaded();
    void startFade();
    void showError();
    void confirmReset();
    const Card& card(ActivityViewModel::Backup kind) const;

    std::unique_ptr<ActivityViewModel> m_model;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_placeholder = nullptr;
    ActivityDailyChart* m_chart = nullptr;
    KitLabel* m_wordCount = nullptr;
    KitLabel* m_time = nullptr;
    QWidget* m_timePanel = nullptr;
    QWidget* m_timeCaption = nullptr;
    QBoxLayout* m_timeRow = nullptr;
    QAbstractButton* m_resetButton = nullptr;
    Card m_notes;
    Card m_tasks;
    QWidget* m_overlay = nullptr;
    QPropertyAnimation* m_fade = nullptr;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<QMessageBox> m_resetConfirmation;
};
