/*
 * Builds the terms window from a LicenceDocument. It has a bold heading, a dimmed hint, a
 * read-only plain-text view of document.text that takes all spare height, and a bottom row with
 * the dimmed version line on the left and Quit and Agree on the right. Agree is wired to accept
 * and Quit to reject, so the caller reads the choice from exec()'s result. keyPressEvent swallows
 * Return and Enter so that no key press accepts.
 */
#include "appcore/views/LicenceAgreementDialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the default font with a pixel size rather than a point size, and the given weight.
QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// Dims a label by making the window-text colour of its own palette 60% opaque; no other widget's
// palette changes.
void useSecondaryColour(QLabel* label)
{
    QPalette palette = label->palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

LicenceAgreementDialog::LicenceAgreementDialog(const LicenceDocument& document, QWidget* parent)
    : QDialog(parent)
{
    // These object names, and the ones on the children, let code find the widgets by name with
    // findChild.
    setObjectName(QStringLiteral("QuillvoiceLicenceAgreement"));
    setWindowTitle(QStringLiteral("Quillvoice Licence Agreement"));
    // Titled, closable and resizable; it cannot be minimised.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    // Opens at 700 by 570 and cannot shrink below 560 by 440, which keeps room for the text view.
    resize(700, 570);
    setMinimumSize(560, 440);

    auto* heading = new QLabel(QStringLiteral("Quillvoice Licence Agreement"), this);
    heading->setObjectName(QStringLiteral("licence.title"));
    heading->setFont(pixelFont(23, QFont::Bold));

    auto* hint = new QLabel(QStringLiteral("Please read the licence below. Choose Agree to continue, or Quit to close Quillvoice."), this);
    hint->setObjectName(QStringLiteral("licence.hint"));
    hint->setWordWrap(true);
    useSecondaryColour(hint);

    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("licence.text"));
    text->setAccessibleName(QStringLiteral("Licence text"));
    text->setPlainText(document.text);
    text->setReadOnly(true);
    // Together with read-only, these flags let the user select and copy the text by mouse or
    // keyboard but never edit it.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(pixelFont(13));
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines wrap at the widget's width, so a horizontal bar is never needed.
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->document()->setDocumentMargin(14);
    text->setFrameShape(QFrame::StyledPanel);

    auto* version = new QLabel(QStringLiteral("Licence version ") + document.version, this);
    version->setObjectName(QStringLiteral("licence.version"));
    version->setFont(pixelFont(11));
    useSecondaryColour(version);

    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("licence.quit"));
    quit->setMinimumWidth(85);
    auto* agree = new QPushButton(QStringLiteral("Agree"), this);
    agree->setObjectName(QStringLiteral("licence.agree"));
    agree->setMinimumWidth(85);
    // No button is default or auto-default, so QDialog's own Return handling finds no button to
    // press.
    for (QPushButton* button : {quit, agree}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(agree, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(quit);
    buttons->addWidget(agree);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(16);
    bottom->addWidget(version, 0, Qt::AlignVCenter);
    // The stretch pushes the buttons to the right edge, away from the version line.
    bottom->addStretch();
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    // Zero spacing leaves only the explicit addSpacing gaps between the rows.
    layout->setSpacing(0);
    layout->addWidget(heading);
    layout->addSpacing(10);
    layout->addWidget(hint);
    layout->addSpacing(18);
    // Stretch factor 1 gives the text view all the extra height when the window grows.
    layout->addWidget(text, 1);
    layout->addSpacing(18);
    layout->addLayout(bottom);
}

void LicenceAgreementDialog::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter never accept; Escape declines (QDialog's own handling).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event here stops it from reaching QDialog's handler.
        event->accept();
        return;
    }
    // Every other key, Escape included, gets QDialog's handling, and Escape rejects.
    QDialog::keyPressEvent(event);
}

#include "moc_LicenceAgreementDialog.cpp"
