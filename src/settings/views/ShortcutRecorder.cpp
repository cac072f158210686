/*
 * Records one global shortcut in a push button. A click starts recording and takes the focus, so
 * key presses then reach keyPressEvent. That handler stores a combination in the hot-key centre,
 * clears the shortcut or gives up, and each of these ends through stopRecording in
 * showStoredShortcut. The resting label and the accessible name are rebuilt from what the centre
 * holds under the name, not from the keys just pressed, so they follow the stored value.
 */
#include "settings/views/ShortcutRecorder.h"

#include "platform/GlobalShortcutKeys.h"
#include "platform/HotKeyCenter.h"

#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QKeyEvent>
#include <QPainter>

#include <utility>

ShortcutRecorder::ShortcutRecorder(HotKeyCenter& hotKeys, QString shortcutName, QWidget* parent)
    : QPushButton(parent)
    , m_hotKeys(hotKeys)
    , m_name(std::move(shortcutName))
{
    setObjectName(QStringLiteral("shortcutRecorder.") + m_name);
    setCursor(Qt::PointingHandCursor);
    // Wide enough for "Record Shortcut" and its padding; never squeezed below its text.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Strong focus lets the button receive key presses. startRecording also pulls the focus, so
    // typing right after a click reaches keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &ShortcutRecorder::startRecording);
    showStoredShortcut();
}

void ShortcutRecorder::setTitle(const QString& title)
{
    m_title = title;
    showStoredShortcut();
}

void ShortcutRecorder::startRecording()
{
    m_recording = true;
    setText(QStringLiteral("Type shortcut…"));
    setAccessibleDescription(QStringLiteral("Press the new key combination, Escape to keep the old one, Backspace to clear it"));
    setFocus(Qt::OtherFocusReason);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        QPushButton::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // Escape with any modifier does not give up recording. It falls through and is offered to
    // fromKeyPress like any other key, and so are Backspace and Delete with modifiers.
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        stopRecording();
        return;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && event->modifiers() == Qt::NoModifier) {
        m_hotKeys.setShortcut(m_name, std::nullopt);
        stopRecording();
        return;
    }
    // A modifier alone: keep waiting for the key that goes with it.
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return;
    // When fromKeyPress gives no shortcut, the button keeps recording and only changes its prompt,
    // so the user can try again without clicking.
    if (const auto shortcut = GlobalShortcutKeys::fromKeyPress(key, event->modifiers())) {
        m_hotKeys.setShortcut(m_name, shortcut);
        stopRecording();
        return;
    }
    setText(QStringLiteral("Add Ctrl or Alt…"));
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    // Moving the focus away ends recording without storing anything, so the button does not go on
    // listening after the user has left it.
    if (m_recording)
        stopRecording();
    QPushButton::focusOutEvent(event);
}

void ShortcutRecorder::stopRecording()
{
    m_recording = false;
    setAccessibleDescription(QString());
    showStoredShortcut();
}

void ShortcutRecorder::showStoredShortcut()
{
    const auto shortcut = m_hotKeys.shortcut(m_name);
    const QString text = shortcut ? GlobalShortcutKeys::displayText(*shortcut) : QString();
    // An empty display text, whether from no stored shortcut or one that renders as nothing, shows
    // the prompt instead. With title "Recording Smartkey" and nothing stored, the accessible name
    // is "Recording Smartkey shortcut: none"; without a title it is "Shortcut: none".
    setText(text.isEmpty() ? QStringLiteral("Record Shortcut") : text);
    const QString prefix = m_title.isEmpty() ? QStringLiteral("Shortcut") : m_title + QStringLiteral(" shortcut");
    setAccessibleName(prefix + QStringLiteral(": ") + (text.isEmpty() ? QStringLiteral("none") : text));
}

// Drawn as the kit's glass field: the shortcut centred on it, a primary-coloured rim while it
// listens for keys.
void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lowered opacity applies to everything painted after it, the text included.
    if (!isEnabled())
        painter.setOpacity(0.4);
    const Appearance appearance = KitPainter::appearance(this);
    // The shape is inset one pixel on each side so the 1.5-pixel rim and the focus ring, drawn on
    // the same path, stay inside the widget.
    const QPainterPath shape = KitPainter::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 8);
    KitPainter::glass(painter, shape, appearance, true, underMouse(), isDown());
    if (m_recording)
        KitPainter::centredStroke(painter, shape, LoftPalette::primaryText().resolve(appearance), 1.5);
    if (hasFocus())
        KitPainter::focusRing(painter, shape, appearance);
    painter.setFont(font());
    painter.setPen((m_recording ? LoftPalette::secondaryText() : LoftPalette::primaryText()).resolve(appearance));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

#include "moc_ShortcutRecorder.cpp"
