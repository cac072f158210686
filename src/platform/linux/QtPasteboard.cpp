#include "platform/linux/QtPasteboard.h"

#include "platform/linux/ServedMimeData.h"
#include "platform/linux/X11SelectionOwner.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QSet>

namespace {
const QString pngFormat = QStringLiteral("image/png");
const QString qtImageFormat = QStringLiteral("application/x-qt-image");
} // namespace

QtPasteboard::QtPasteboard(QObject* parent)
    : Pasteboard(parent)
    , m_clipboard(QGuiApplication::clipboard())
{
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // Our own writes are counted where they are made.
        if (mode == QClipboard::Clipboard && !m_clipboard->ownsClipboard()) {
            ++m_changeCount;
            m_owned = false;
            emit changed();
        } else if (mode == QClipboard::Selection && !m_clipboard->ownsSelection()) {
            ++m_primaryChangeCount;
            m_primaryOwned = false;
        }
    });
}

qint64 QtPasteboard::changeCount()
{
    stillOwned();
    return m_changeCount;
}

bool QtPasteboard::ownsContent()
{
    return stillOwned();
}

bool QtPasteboard::stillOwned()
{
    // Another application may have taken the clipboard before the event telling so was handled:
    // Qt goes on believing it owns the clipboard until then, the X server knows at once.
    if (m_owned && (!m_clipboard->ownsClipboard() || X11SelectionOwner::ownedElsewhere(QClipboard::Clipboard))) {
        m_owned = false;
        ++m_changeCount;
    }
    return m_owned;
}

std::optional<QString> QtPasteboard::text()
{
    const QScopedValueRollback<bool> local(m_readingLocally, true);
    const QMimeData* data = m_clipboard->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

bool QtPasteboard::setText(const QString& text)
{
    auto* data = new ServedMimeData(this);
    data->setText(text);
    const X11SelectionOwner::Write written = give(data, QClipboard::Clipboard);
    ++m_changeCount;
    m_owned = written == X11SelectionOwner::Write::owned && m_clipboard->ownsClipboard();
    if (written == X11SelectionOwner::Write::takenAfter) {
        // Written, and another program copied right after: that copy is a change of its own.
        ++m_changeCount;
        return true;
    }
    // Owned, the clipboard was written, whoever may have taken it since; where Qt cannot tell
    // (no X11), the text read back says.
    return written == X11SelectionOwner::Write::owned && (m_owned || this->text() == text);
}

X11SelectionOwner::Write QtPasteboard::give(QMimeData* data, int mode)
{
    return X11SelectionOwner::write(QClipboard::Mode(mode), [&] {
        m_clipboard->setMimeData(data, QClipboard::Mode(mode));
        if (afterQtClaim)
            afterQtClaim(mode);
    });
}

void QtPasteboard::clearContents()
{
    m_clipboard->clear();
    ++m_changeCount;
    m_owned = false;
}

ClipboardSnapshot QtPasteboard::snapshot()
{
    return snapshotOf(QClipboard::Clipboard);
}

ClipboardSnapshot QtPasteboard::snapshotOf(int mode)
{
    const QScopedValueRollback<bool> local(m_readingLocally, true);
    ClipboardSnapshot snapshot;
    if (mode == QClipboard::Selection && !m_clipboard->supportsSelection())
        return snapshot;
    const QMimeData* data = m_clipboard->mimeData(QClipboard::Mode(mode));
    if (!data)
        return snapshot;
    // Every format as the owner offers it, bytes untouched: an image comes back in exactly the
    // encodings it was offered in.
    QSet<QString> seen;
    bool keptImage = false;
    for (const QString& format : data->formats()) {
        if (format == qtImageFormat || !format.contains(QLatin1Char('/')) || seen.contains(format))
            continue;
        seen.insert(format);
        keptImage = keptImage || format.startsWith(QLatin1String("image/"));
        snapshot.items.append({format, data->data(format)});
    }
    // Content set inside this process as an image object has no encoding yet.
    if (!keptImage && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        QByteArray png;
        QBuffer buffer(&png);
        if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
            snapshot.items.append({pngFormat, png});
    }
    return snapshot;
}

void QtPasteboard::restore(const ClipboardSnapshot& snapshot)
{
    const X11SelectionOwner::Write written = serve(snapshot, QClipboard::Clipboard);
    ++m_changeCount;
    m_owned = written == X11SelectionOwner::Write::owned && m_clipboard->ownsClipboard();
    if (written == X11SelectionOwner::Write::takenAfter)
        ++m_changeCount;
}

X11SelectionOwner::Write QtPasteboard::serve(const ClipboardSnapshot& snapshot, int mode)
{
    // Served as the bytes kept, format for format; no image object, which would add every image
    // format Qt can write.
    auto* data = new ServedMimeData(this);
    for (const ClipboardSnapshot::Item& item : snapshot.items)
        data->setData(item.format, item.data);
    return give(data, mode);
}

ClipboardSnapshot QtPasteboard::primarySnapshot()
{
    return snapshotOf(QClipboard::Selection);
}

void QtPasteboard::restorePrimary(const ClipboardSnapshot& snapshot)
{
    if (!m_clipboard->supportsSelection())
        return;
    const X11SelectionOwner::Write written = serve(snapshot, QClipboard::Selection);
    ++m_primaryChangeCount;
    m_primaryOwned = written == X11SelectionOwner::Write::owned && m_clipboard->ownsSelection();
    if (written == X11SelectionOwner::Write::takenAfter)
        ++m_primaryChangeCount;
}

qint64 QtPasteboard::primaryChangeCount()
{
    if (m_primaryOwned && !m_clipboard->ownsSelection()) {
        m_primaryOwned = false;
        ++m_primaryChangeCount;
    }
    return m_primaryChangeCount;
}

bool QtPasteboard::setPrimaryText(const QString& text)
{
    if (!m_clipboard->supportsSelection())
        return false;
    auto* data = new ServedMimeData(this);
    data->setText(text);
    const X11SelectionOwner::Write written = give(data, QClipboard::Selection);
    ++m_primaryChangeCount;
    m_primaryOwned = written == X11SelectionOwner::Write::owned && m_clipboard->ownsSelection();
    if (written == X11SelectionOwner::Write::takenAfter)
        ++m_primaryChangeCount;
    const QScopedValueRollback<bool> local(m_readingLocally, true);
    const QMimeData* current = m_clipboard->mimeData(QClipboard::Selection);
    return current && current->text() == text;
}

void QtPasteboard::contentRequested()
{
    if (m_readingLocally)
        return;
    emit contentRead();
}

#include "moc_QtPasteboard.cpp"
