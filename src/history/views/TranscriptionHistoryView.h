#pragma once

#include <QWidget>

class AudioPlayerFactory;
class FilterChip;
class FullWidthTranscriptionListView;
class Pasteboard;
class QLineEdit;
class QMessageBox;
class GlassCapsuleButton;
class QToolButton;
class TranscriptionHistoryViewModel;

// The History page: the header with "Delete All", the search field and the date-range menu, and
// the list of the history's entries. The search text lives in the history store and survives
// leaving the page; the date range starts at "All Time" each time the page is shown.
class TranscriptionHistoryView : public QWidget {
    Q_OBJECT

public:
    TranscriptionHistoryView(TranscriptionHistoryViewModel& viewModel, Pasteboard& pasteboard, AudioPlayerFactory& players,
                             QWidget* parent = nullptr);

    FullWidthTranscriptionListView& list() const { return *m_list; }
    QLineEdit& searchField() const { return *m_searchField; }
    FilterChip& dateRangeMenu() const { return *m_dateChip; }
    GlassCapsuleButton& deleteAllButton() const { return *m_deleteAll; }
    // The confirmation while it is shown.
    QMessageBox* deleteAllConfirmation() const { return m_confirmation; }

    void showDeleteAllConfirmation();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncSearch();
    void syncDateRange();

    TranscriptionHistoryViewModel& m_viewModel;
    GlassCapsuleButton* m_deleteAll;
    QLineEdit* m_searchField;
    QToolButton* m_clearSearch;
    FilterChip* m_dateChip;
    FullWidthTranscriptionListView* m_list;
    QMessageBox* m_confirmation = nullptr;
};
