#pragma once

#include "history/HistoryListChange.h"
#include "storage/LocalTranscription.h"
#include "ui/Appearance.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QWidget>

class AudioPlayerFactory;
class FullWidthTranscriptionCard;
class Pasteboard;
class QAbstractItemView;
class SimpleAudioPlayerModel;
class TranscriptionListModel;
class TranscriptionRowsView;

// The history list: one card holding a row per entry, laid out as the rows come into view, with a
// player per row whose recording is played. Copying writes the entry's raw text to the
// clipboard; saving asks where and copies the recording there.
class FullWidthTranscriptionListView : public QWidget {
    Q_OBJECT

public:
    FullWidthTranscriptionListView(Pasteboard& pasteboard, AudioPlayerFactory& players, QWidget* parent = nullptr);
    ~FullWidthTranscriptionListView() override;

    // Shows the entries as a fresh list.
    void setTranscriptions(const QList<LocalTranscription>& transcriptions);
    // Follows a change of the listed entries row by row.
    void applyTranscriptions(const QList<LocalTranscription>& transcriptions, const HistoryListChange& change);

    QAbstractItemView* listView() const;
    TranscriptionRowsView& rows() const { return *m_list; }
    TranscriptionListModel& model() const { return *m_model; }
    FullWidthTranscriptionCard& card() const { return *m_card; }
    // The player of an entry's row; made on the first press of play.
    SimpleAudioPlayerModel* player(const QUuid& id) const { return m_players.value(id); }

    void copyTranscription(int row);
    void togglePlayback(int row);
    void saveAudioCopy(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SimpleAudioPlayerModel* playerFor(const LocalTranscription& entry);
    void showAudioError(SimpleAudioPlayerModel* player);

    Pasteboard& m_pasteboard;
    AudioPlayerFactory& m_audioPlayers;
    TranscriptionListModel* m_model;
    FullWidthTranscriptionCard* m_card;
    TranscriptionRowsView* m_list;
    QHash<QUuid, SimpleAudioPlayerModel*> m_players;
    // The card behind the rows, drawn for one size and appearance.
    QPixmap m_cardPixmap;
    Appearance m_cardAppearance = Appearance::light;
};
