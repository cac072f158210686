/*
 * Keeps the library's meeting list as last fetched and a list of indexes into it for the rows that
 * pass the search, so row r shows m_meetings[m_rows[r]]. reload fetches the list again whenever
 * the library signals a change, and filter recomputes only the indexes when the search changes.
 * Both reset the whole model. Detail lines are cached by meeting index and formed lazily inside
 * data.
 */
#include "meeting/workspace/MeetingLibraryListModel.h"

#include "meeting/model/MeetingLibrary.h"
#include "meeting/workspace/MeetingLibraryListing.h"

MeetingLibraryListModel::MeetingLibraryListModel(MeetingLibrary& library, QObject* parent)
    : QAbstractListModel(parent)
    , m_library(library)
{
    connect(&m_library, &MeetingLibrary::meetingsChanged, this, &MeetingLibraryListModel::reload);
    m_meetings = m_library.meetings();
    // Sizing the cache to the meetings lets any value in m_rows index it; every entry starts as a
    // null string, which marks a line not yet formed.
    m_details.resize(m_meetings.size());
    m_rows = filteredMeetingRows(m_meetings, m_search);
}

void MeetingLibraryListModel::setSearch(const QString& search)
{
    if (search == m_search)
        return;
    m_search = search;
    filter();
}

void MeetingLibraryListModel::reload()
{
    beginResetModel();
    m_meetings = m_library.meetings();
    // A fresh list of null strings drops every cached line, because the same index may now name a
    // different meeting.
    m_details = QList<QString>(m_meetings.size());
    m_rows = filteredMeetingRows(m_meetings, m_search);
    endResetModel();
}

void MeetingLibraryListModel::filter()
{
    QList<int> rows = filteredMeetingRows(m_meetings, m_search);
    // Comparing indexes skips the reset when the text changed but the same meetings still match in
    // the same order, e.g. one more letter that every shown meeting already contains.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

const MeetingSession& MeetingLibraryListModel::meeting(int row) const
{
    // Precondition: row lies in 0…rowCount()-1; nothing here clamps it.
    return m_meetings.at(m_rows.at(row));
}

int MeetingLibraryListModel::rowOf(const QUuid& id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_meetings.at(m_rows.at(row)).id == id)
            return row;
    }
    return -1;
}

QList<MeetingSession> MeetingLibraryListModel::shownMeetings() const
{
    QList<MeetingSession> shown;
    shown.reserve(m_rows.size());
    for (int index : m_rows)
        shown.append(m_meetings.at(index));
    return shown;
}

int MeetingLibraryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MeetingLibraryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const int at = m_rows.at(index.row());
    const MeetingSession& session = m_meetings.at(at);
    auto detail = [&]() -> const QString& {
        // isNull, not isEmpty, tells an unformed line apart, so each line is built once until the
        // next reload.
        if (m_details.at(at).isNull())
            m_details[at] = meetingDetailLine(session);
        return m_details.at(at);
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return session.title;
    case Qt::AccessibleDescriptionRole:
        // Joins the detail line and the status with the same middle dot that separates the detail
        // line's parts.
        return detail() + QStringLiteral(" \u00b7 ") + session.status;
    case Qt::ToolTipRole:
    case DetailRole:
        return detail();
    case StatusRole:
        return session.status;
    case IdRole:
        return session.id;
    default:
        return {};
    }
}

Qt::ItemFlags MeetingLibraryListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QHash<int, QByteArray> MeetingLibraryListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "meetingId");
    names.insert(DetailRole, "detail");
    names.insert(StatusRole, "status");
    return names;
}

#include "moc_MeetingLibraryListModel.cpp"
