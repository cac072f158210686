/*
 * Shows the history as rows drawn over one rounded card, and turns the card's copy, play/pause and
 * save requests into clipboard writes, playback and a save dialog. The model holds the entries.
 * The card reads the model and asks a callback whether an entry's player is playing, and the rows
 * view draws through the card. This widget paints the card as a cached pixmap behind the
 * transparent rows. playerFor makes players on demand and keeps them in a hash keyed by entry id;
 * each one repaints the rows when its playing state changes and raises an alert on an audio error.
 * Showing the widget from inside the application clears cached recording sizes, and hiding it that
 * way pauses every player.
 */
#include "history/views/FullWidthTranscriptionListView.h"

#include "history/SimpleAudioPlayerModel.h"
#include "history/views/FullWidthTranscriptionCard.h"
#include "history/views/TranscriptionListModel.h"
#include "history/views/TranscriptionRowsView.h"
#include "platform/Pasteboard.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/PaletteBinding.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The fill and the inner stroke both use this radius, so their outlines meet exactly.
constexpr int cardRadius = 18;

} // namespace

FullWidthTranscriptionListView::FullWidthTranscriptionListView(Pasteboard& pasteboard, AudioPlayerFactory& players, QWidget* parent)
    : QWidget(parent)
    , m_pasteboard(pasteboard)
    , m_audioPlayers(players)
    , m_model(new TranscriptionListModel(this))
{
    setObjectName(QStringLiteral("historyView.list"));
    // The callback only looks in m_players, so an entry whose player was never made reads as not
    // playing; painting a row never creates a player.
    m_card = new FullWidthTranscriptionCard(*m_model, [this](const QUuid& id) {
        const SimpleAudioPlayerModel* player = m_players.value(id);
        return player && player->isPlaying();
    }, this);
    m_list = new TranscriptionRowsView(*m_model, *m_card, this);
    m_list->setObjectName(QStringLiteral("historyView.rows"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    // With WA_Hover and mouse tracking, the viewport gets hover and move events without a pressed
    // button, so a row can react to the pointer.
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    // Rows are never selected; actions reach this widget as per-row requests from the card.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Tab reaches the rows; the arrows move between them.
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAccessibleName(QStringLiteral("Transcriptions"));
    // Each wheel or arrow step scrolls 24 pixels.
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The card is drawn behind the list; the rows keep the page's palette for their appearance.
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    // A transparent Base keeps the viewport from painting over the card pixmap that paintEvent
    // draws behind it.
    PaletteBinding::bind(m_list, QPalette::Base, DynamicColor::fixed(Qt::transparent));

    auto* layout = new QVBoxLayout(this);
    // The card pixmap takes the list's geometry, so these margins are the gap between the card's
    // edge and this widget's edge.
    layout->setContentsMargins(24, 12, 24, 16);
    layout->addWidget(m_list);

    // Each request carries a row index into m_model.
    connect(m_card, &FullWidthTranscriptionCard::copyRequested, this, &FullWidthTranscriptionListView::copyTranscription);
    connect(m_card, &FullWidthTranscriptionCard::playPauseRequested, this, &FullWidthTranscriptionListView::togglePlayback);
    connect(m_card, &FullWidthTranscriptionCard::saveRequested, this, &FullWidthTranscriptionListView::saveAudioCopy);
}

FullWidthTranscriptionListView::~FullWidthTranscriptionListView() = default;

QAbstractItemView* FullWidthTranscriptionListView::listView() const
{
    return m_list;
}

void FullWidthTranscriptionListView::setTranscriptions(const QList<LocalTranscription>& transcriptions)
{
    m_model->setTranscriptions(transcriptions);
}

void FullWidthTranscriptionListView::applyTranscriptions(const QList<LocalTranscription>& transcriptions, const HistoryListChange& change)
{
    m_model->applyTranscriptions(transcriptions, change);
}

void FullWidthTranscriptionListView::copyTranscription(int row)
{
    // Clearing first leaves only the entry's text on the pasteboard.
    m_pasteboard.clearContents();
    m_pasteboard.setText(m_model->entry(row).text);
}

SimpleAudioPlayerModel* FullWidthTranscriptionListView::playerFor(const LocalTranscription& entry)
{
    // There is at most one player per entry id, so repeated presses toggle the same player.
    if (SimpleAudioPlayerModel* existing = m_players.value(entry.id))
        return existing;
    // An entry without a recording still gets a player, with an empty path.
    auto* player = new SimpleAudioPlayerModel(entry.audioFileURL.value_or(QString()), m_audioPlayers, this);
    m_players.insert(entry.id, player);
    // The viewport repaint makes the card ask the isPlaying callback again, so the row's play
    // button follows the player.
    connect(player, &SimpleAudioPlayerModel::isPlayingChanged, m_list->viewport(), qOverload<>(&QWidget::update));
    // The connection hangs on the player's own signal, so this lambda cannot run after that player
    // is destroyed.
    connect(player, &SimpleAudioPlayerModel::audioErrorChanged, this, [this, player] { showAudioError(player); });
    return player;
}

void FullWidthTranscriptionListView::togglePlayback(int row)
{
    playerFor(m_model->entry(row))->togglePlayback();
}

void FullWidthTranscriptionListView::saveAudioCopy(int row)
{
    const LocalTranscription entry = m_model->entry(row);
    // With no recording there is nothing to save, and no player is made.
    if (!entry.audioFileURL)
        return;
    // The copy is made through the player that holds this recording, and that player is made now
    // if it does not exist yet.
    SimpleAudioPlayerModel* player = playerFor(entry);
    auto* dialog = new QFileDialog(window(), QStringLiteral("Save Audio Recording"));
    dialog->setObjectName(QStringLiteral("historyView.saveDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::ShowDirsOnly, false);
    const QFileInfo source(*entry.audioFileURL);
    // The dialog suggests the recording's own file name.
    dialog->selectFile(source.fileName());
    // For example, "take.m4a" gives the filter "Audio (*.m4a)"; a name without a suffix gets no
    // filter.
    if (!source.suffix().isEmpty())
        dialog->setNameFilter(QStringLiteral("Audio (*.") + source.suffix() + QStringLiteral(")"));
    // open() does not block, so this method returns at once, and the dialog deletes itself when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // If the player is gone when the user picks a file, nothing is saved.
    const QPointer<SimpleAudioPlayerModel> target(player);
    connect(dialog, &QFileDialog::fileSelected, this, [target](const QString& destination) {
        // An empty destination is ignored.
        if (target && !destination.isEmpty())
            target->saveAudioCopy(destination);
    });
    dialog->open();
}

void FullWidthTranscriptionListView::showAudioError(SimpleAudioPlayerModel* player)
{
    // Only an error that is present opens an alert; a change to "no error" is ignored.
    if (!player->audioError())
        return;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Audio recording"), *player->audioError(), QMessageBox::NoButton, window());
    alert->setObjectName(QStringLiteral("historyView.audioAlert"));
    // The only button has the reject role, and every way of closing the alert emits finished.
    alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<SimpleAudioPlayerModel> target(player);
    // Closing the alert in any way clears the message.
    connect(alert, &QMessageBox::finished, this, [target] {
        if (target)
            target->clearAudioError();
    });
    alert->open();
}

void FullWidthTranscriptionListView::paintEvent(QPaintEvent*)
{
    // The rows are drawn over the card on every scroll step: the card is drawn once per size and
    // appearance and then copied.
    const Appearance appearance = KitPainter::appearance(this);
    // The card covers exactly the list's rectangle, margins excluded.
    const QRect card = m_list->geometry();
    const qreal ratio = devicePixelRatioF();
    // The pixmap is redrawn when it is empty, when the list changed size, when the appearance
    // changed, or when the device pixel ratio differs, for example after moving to another screen.
    if (m_cardPixmap.isNull() || m_cardPixmap.deviceIndependentSize().toSize() != card.size() || m_cardAppearance != appearance
        || !qFuzzyCompare(m_cardPixmap.devicePixelRatio(), ratio)) {
        // The pixmap size is in physical pixels. For a 600×400 card at ratio 2 the pixmap is
        // 1200×800, and its device-independent size is still 600×400, which is what the next check
        // compares.
        m_cardPixmap = QPixmap((QSizeF(card.size()) * ratio).toSize());
        m_cardPixmap.setDevicePixelRatio(ratio);
        // A transparent fill keeps the area outside the rounded corners clear.
        m_cardPixmap.fill(Qt::transparent);
        QPainter cardPainter(&m_cardPixmap);
        cardPainter.setRenderHint(QPainter::Antialiasing);
        // The shape starts at the origin because the pixmap itself is placed at card.topLeft().
        const QRectF shape(QPointF(0, 0), QSizeF(card.size()));
        KitPainter::fill(cardPainter, KitPainter::rounded(shape, cardRadius), LoftPalette::cardFill().resolve(appearance));
        KitPainter::innerStroke(cardPainter, shape, cardRadius, LoftPalette::hairline().resolve(appearance));
        m_cardAppearance = appearance;
    }
    QPainter painter(this);
    painter.drawPixmap(card.topLeft(), m_cardPixmap);
}

void FullWidthTranscriptionListView::showEvent(QShowEvent* event)
{
    // Rows shown again read their recording's size afresh.
    if (!event->spontaneous())
        m_model->forgetAudioFileSizes();
    // The base handler runs after the sizes are cleared.
    QWidget::showEvent(event);
}

void FullWidthTranscriptionListView::hideEvent(QHideEvent* event)
{
    // Players pause when the list leaves the screen, not when the window is minimised.
    if (!event->spontaneous()) {
        // std::as_const stops the loop from detaching the shared hash.
        for (SimpleAudioPlayerModel* player : std::as_const(m_players))
            player->pauseForDisappearance();
    }
    QWidget::hideEvent(event);
}

#include "moc_FullWidthTranscriptionListView.cpp"
