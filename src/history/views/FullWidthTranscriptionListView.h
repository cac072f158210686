#pragma once

#include "storage/LocalTranscription.h"

#include <QHash>
#include <QList>
#include <QWidget>

class AudioPlayerFactory;
class FullWidthTranscriptionCard;
class Pasteboard;
class QListView;
class SimpleAudioPlayerModel;
class TranscriptionListModel;

// The history list: one card holding a row per entry, built as the rows come into view, with a
// player per row whose recording is played. Copying writes the entry's raw text to the
// clipboard; saving asks where and copies the recording there.
class FullWidthTranscriptionListView : public QWidget {
    Q_OBJECT

public:
    FullWidthTranscriptionListView(Pasteboard& pasteboard, AudioPlayerFactory& players, QWidget* parent = nullptr);
    ~FullWidthTranscriptionListView() override;

    void setTranscriptions(const QList<LocalTranscription>& transcriptions);

    QListView* listView() const { return m_list; }
    TranscriptionListModel& model() const { return *m_model; }
    FullWidthTranscriptionCard& card() const { return *m_card; }
    // The player of an entry's row; made on the first press of play.
    SimpleAudioPlayerModel* player(const QUuid& id) const { return m_players.value(id); }

    void copyTranscription(int row);
    void togglePlayback(int row);
    void saveAudioCopy(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SimpleAudioPlayerModel* playerFor(const LocalTranscription& entry);
    void showAudioError(SimpleAudioPlayerModel* player);

    Pasteboard& m_pasteboard;
    AudioPlayerFactory& m_audioPlayers;
    TranscriptionListModel* m_model;
    FullWidthTranscriptionCard* m_card;
    QListView* m_list;
    QHash<QUuid, SimpleAudioPlayerModel*> m_players;
};
