/*
 * Builds a multi-line form field in one vertical layout: an optional label, a FormFieldFrame
 * holding a StylableTextEditor with a KitLabel placeholder stacked in the same grid cell, and
 * optional help text. Text access and editability go straight to the inner editor. Each edit first
 * refreshes the placeholder's visibility and then re-emits the plain text, so the placeholder
 * shows only while the document is empty.
 */
#include "ui/kit/AppTextEditor.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/FormFieldFrame.h"
#include "ui/kit/FormHelpText.h"
#include "ui/kit/FormLabelText.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/StylableTextEditor.h"

#include <QGridLayout>
#include <QVBoxLayout>

AppTextEditor::AppTextEditor(const QString& title, const QString& placeholder, const std::optional<QString>& helpText,
                             qreal minHeight, int fontSize, QWidget* parent)
    : QWidget(parent)
    , m_frame(new FormFieldFrame(this))
    , m_editor(new StylableTextEditor(m_frame))
    , m_placeholder(new KitLabel(placeholder, QFont(), LoftPalette::secondaryText(), m_frame))
{
    // A fontSize of zero or below falls back to the theme's body size: 0 gives bodyTextSize(), 15
    // gives 15.
    const int size = fontSize > 0 ? fontSize : AppTheme::bodyTextSize();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (!title.isEmpty()) {
        m_label = new FormLabelText(title, this);
        m_label->setBuddy(m_editor);
        m_label->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_label);
    }
    m_frame->setMinimumHeight(qRound(minHeight));
    // Focus given to the frame goes on to the editor inside it.
    m_frame->setFocusProxy(m_editor);
    auto* stack = new QGridLayout(m_frame);
    stack->setContentsMargins(1, 1, 1, 1);
    stack->addWidget(m_editor, 0, 0);
    // Same cell as the editor, so the placeholder lies over it, pinned top-left instead of filling
    // the cell.
    stack->addWidget(m_placeholder, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    m_editor->setFont(AppTheme::font(size, AppTheme::lightWeight));
    m_placeholder->setFont(AppTheme::font(size, AppTheme::lightWeight));
    // Where the editor's first line starts: its inner margin of 10 plus the frame's pixel.
    m_placeholder->setContentsMargins(12, 10, 10, 0);
    // Without this the overlay label would take the clicks meant for the editor beneath it.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stretch 1 hands any extra height to the frame, so the label and help keep their natural
    // heights.
    layout->addWidget(m_frame, 1);
    if (helpText) {
        m_help = new FormHelpText(*helpText, this);
        layout->addWidget(m_help);
    }
    // With no title, the placeholder names the editor for assistive tools.
    m_editor->setAccessibleName(title.isEmpty() ? placeholder : title);
    setFocusProxy(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        updatePlaceholder();
        emit textChanged(m_editor->toPlainText());
    });
    // Sets the starting state, since no textChanged has fired yet.
    updatePlaceholder();
}

QString AppTextEditor::text() const
{
    return m_editor->toPlainText();
}

void AppTextEditor::setText(const QString& text)
{
    m_editor->setBoundText(text);
}

void AppTextEditor::setDisabled(bool disabled)
{
    m_editor->setEditable(!disabled);
}

void AppTextEditor::updatePlaceholder()
{
    m_placeholder->setVisible(m_editor->document()->isEmpty());
}

#include "moc_AppTextEditor.cpp"
