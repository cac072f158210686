#pragma once

#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QRect>
#include <QStyledItemDelegate>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTextLayout;
class TranscriptionListModel;

// Draws one history row: the waveform symbol, the date with the word count and recording size,
// the whole text, and the controls (copy; play or pause and save when the recording is on disk).
// A press on a control is reported by its signal; the row is taller as its text needs.
class FullWidthTranscriptionCard : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr int spacing = 16;
    static constexpr int iconSize = 24;
    static constexpr int controlWidth = 20;
    static constexpr int controlHeight = 24;
    static constexpr int controlSpacing = 12;
    static constexpr int minimumContentHeight = 36;

    enum class Control { copy, playPause, save };

    FullWidthTranscriptionCard(TranscriptionListModel& model, std::function<bool(const QUuid&)> isPlaying, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cheap guess at the row's height for a width, from the length of its text; the list holds
    // it until the row is measured.
    int estimatedHeight(int width, int row) const;
    // The same guess for rows first to last, written to heights[0] to heights[last - first]: one
    // pass over the entries with the font's figures looked up once.
    void estimateHeights(int width, int first, int last, int* heights) const;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override;

    // Where a control of the row sits; empty when the row does not show it.
    QRect controlRect(const QRect& row, int index, Control control) const;
    // The controls the row shows, left to right.
    QList<Control> controls(int row) const;
    // Does what a click on the control does.
    void press(int row, Control control);
    bool isPlaying(const QUuid& id) const { return m_isPlaying(id); }

signals:
    void copyRequested(int row);
    void playPauseRequested(int row);
    void saveRequested(int row);

private:
    // The header texts of one row, worked out once per entry rather than on every scroll step.
    struct HeaderTexts {
        const QChar* text = nullptr;
        qsizetype textSize = 0;
        QDateTime createdAt;
        std::optional<qint64> audioFileSize;
        QString date;
        QString detail;
        int dateWidth = 0;
        // The detail shortened to the width it was last drawn at.
        int elidedWidth = -1;
        QString elidedDetail;
    };
    HeaderTexts& headerTexts(int row) const;
    QString elidedDetail(int row, int width) const;
    // The row's text laid out in lines for a width: kept for the rows drawn, so a scroll step
    // draws their glyphs without shaping the text again.
    struct BodyLayout {
        const QChar* text = nullptr;
        qsizetype textSize = 0;
        int width = 0;
        int height = 0;
        std::shared_ptr<QTextLayout> layout;
    };
    const BodyLayout& bodyLayout(int row, int width) const;
    int bodyHeight(int row, int width) const;
    int controlsWidth(int row) const;
    QRect textRect(const QRect& row, int index) const;

    TranscriptionListModel& m_model;
    std::function<bool(const QUuid&)> m_isPlaying;
    // The text font's line height and the width of an average character of running text.
    mutable std::optional<QFontMetrics> m_textMetrics;
    mutable double m_averageCharacterWidth = 0;
    // Kept for the rows on screen and the ones near them; the oldest entry leaves when a new one
    // comes (one at a time: letting many go at once would hold up a frame).
    mutable QHash<QUuid, HeaderTexts> m_headerTexts;
    mutable std::deque<QUuid> m_headerOrder;
    mutable QHash<QUuid, BodyLayout> m_bodyLayouts;
    mutable std::deque<QUuid> m_bodyOrder;
};
