#pragma once

#include "meeting/model/MeetingSession.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

class MeetingLibrary;

// The rows of the meetings page: the library's meetings that match the search, newest first. The
// model follows the library and the search without making anything per row; a row's detail line
// is formed the first time it is asked for, so a search over hundreds of meetings costs one pass
// over their texts.
//
// Main thread only.
class MeetingLibraryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        DetailRole,                // the detail line (meetingDetailLine)
        StatusRole,                // the status text of the pill
    };

    explicit MeetingLibraryListModel(MeetingLibrary& library, QObject* parent = nullptr);

    QString search() const { return m_search; }
    // Filters the rows anew; an unchanged text changes nothing.
    void setSearch(const QString& search);

    // The meeting shown in `row`.
    const MeetingSession& meeting(int row) const;
    // The row showing that meeting, or -1.
    int rowOf(const QUuid& id) const;
    // The meetings shown, in order.
    QList<MeetingSession> shownMeetings() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void reload();
    void filter();

    MeetingLibrary& m_library;
    QString m_search;
    // The library's list as last seen (shared, not copied) and the indexes into it of the rows.
    QList<MeetingSession> m_meetings;
    QList<int> m_rows;
    // Detail lines by index into m_meetings; empty until asked for.
    mutable QList<QString> m_details;
};
