#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class ActivityDailyChart;
class DashboardViewModel;
class GlassCapsuleButton;
class KitLabel;

// The page of the Activity destination: the words, transcriptions and time saved, the chart of
// the last 14 days and three buttons to other pages. It loads its figures when shown and whenever
// the statistics announce a change.
class QuillvoiceDashboard : public QWidget {
    Q_OBJECT
public:
    QuillvoiceDashboard(std::unique_ptr<DashboardViewModel> model, std::function<void()> showHistory, std::function<void()> showAIEdit,
                        std::function<void()> showSettings, QWidget* parent = nullptr);
    ~QuillvoiceDashboard() override;

    DashboardViewModel& model() const { return *m_model; }
    KitLabel* wordsValue() const { return m_words; }
    KitLabel* transcriptionsValue() const { return m_transcriptions; }
    KitLabel* timeSavedValue() const { return m_timeSaved; }
    ActivityDailyChart* chart() const { return m_chart; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    std::unique_ptr<DashboardViewModel> m_model;
    KitLabel* m_words = nullptr;
    KitLabel* m_transcriptions = nullptr;
    KitLabel* m_timeSaved = nullptr;
    ActivityDailyChart* m_chart = nullptr;
    bool m_loadedOnce = false;
};
