/*
 * Builds a single-line form field: an optional label followed by labelSpacing, a fixed-height
 * FormFieldFrame around a StylableTextField, and optional help text after helpSpacing. The input's
 * textChanged and committed signals are forwarded unchanged. The destructor cuts those connections
 * before the inner widgets are destroyed.
 */
#include "ui/kit/AppTextField.h"

#include "ui/kit/FormFieldFrame.h"
#include "ui/kit/FormHelpText.h"
#include "ui/kit/FormLabelText.h"
#include "ui/kit/StylableTextField.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Delegates with default Options: height 44, border width 1, no border colour, and spacings of 4.
AppTextField::AppTextField(const QString& title, const QString& placeholder, const std::optional<QString>& helpText, QWidget* parent)
    : AppTextField(title, placeholder, helpText, Options(), parent)
{
}

AppTextField::AppTextField(const QString& title, const QString& placeholder, const std::optional<QString>& helpText,
                           const Options& options, QWidget* parent)
    : QWidget(parent)
    , m_frame(new FormFieldFrame(this))
    , m_input(new StylableTextField(m_frame))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!title.isEmpty()) {
        m_label = new FormLabelText(title, this);
        m_label->setBuddy(m_input);
        layout->addWidget(m_label);
        layout->addSpacing(options.labelSpacing);
    }
    // qRound turns a fractional height such as 44.4 into 44.
    m_frame->setFixedHeight(qRound(options.height));
    // An empty borderColor leaves the frame to use the theme border.
    m_frame->setBorder(options.borderWidth, options.borderColor);
    m_frame->setFocusProxy(m_input);
    auto* inner = new QHBoxLayout(m_frame);
    // With the default height of 44, the 8 + 8 vertical margins leave 28 pixels for the input.
    inner->setContentsMargins(12, 8, 12, 8);
    inner->addWidget(m_input);
    layout->addWidget(m_frame);
    if (helpText) {
        layout->addSpacing(options.helpSpacing);
        m_help = new FormHelpText(*helpText, this);
        layout->addWidget(m_help);
    }

    m_input->setPlaceholderText(placeholder);
    m_input->setAccessibleName(title.isEmpty() ? placeholder : title);
    // The help text also describes the input to assistive tools.
    if (helpText)
        m_input->setAccessibleDescription(*helpText);
    setFocusProxy(m_input);
    // Signal-to-signal connections forward the text with no slot in between.
    connect(m_input, &QLineEdit::textChanged, this, &AppTextField::textChanged);
    connect(m_input, &StylableTextField::committed, this, &AppTextField::committed);
}

QString AppTextField::text() const
{
    return m_input->text();
}

void AppTextField::setText(const QString& text)
{
    m_input->setBoundText(text);
}

AppTextField::~AppTextField()
{
    // A focused input commits when it loses focus on its way out; by then this field is only a
    // QWidget, so its signals must not be reached any more.
    m_input->disconnect(this);
}

void AppTextField::setDisabled(bool disabled)
{
    // Kept here so that isDisabled() can answer without asking the input.
    m_disabled = disabled;
    m_input->setEditable(!disabled);
}

#include "moc_AppTextField.cpp"
