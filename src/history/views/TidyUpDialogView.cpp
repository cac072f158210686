/*
 * Builds a window-modal dialog for naming speakers: a title row, an explanation, one row per
 * speaker label with a name field, a divider, and Cancel and Apply buttons. Each field starts from
 * the view model's stored name and sends every user edit straight to setSpeakerName, so the dialog
 * keeps no names of its own. Apply and Cancel only accept or reject the dialog; whoever opened it
 * acts on that result.
 */
#include "history/views/TidyUpDialogView.h"

#include "history/TranscribeFileViewModel.h"
#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitDivider.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/SymbolTile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TidyUpDialogView::TidyUpDialogView(const QStringList& speakers, TranscribeFileViewModel& viewModel, QWidget* parent)
    : QDialog(parent)
    , m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("tidyUpDialog"));
    setWindowTitle(QStringLiteral("Format Transcription"));
    // Window-modal: it blocks only its parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    // The explanation wraps within this fixed width.
    setFixedWidth(420);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* sparkles = new SymbolTile(QStringLiteral("sparkles"), 22, 0, 18, this);
    // The desktop's blue.
    sparkles->setColors(DynamicColor::fixed(Qt::transparent), DynamicColor::fixed(QColor(0x0A, 0x84, 0xFF)));
    titleRow->addWidget(sparkles);
    auto* title = new KitLabel(QStringLiteral("Format Transcription"), AppTheme::font(16, QFont::Bold), LoftPalette::primaryText(), this);
    titleRow->addWidget(title);
    titleRow->addStretch();
    column->addLayout(titleRow);

    auto* explanation = new KitLabel(QStringLiteral("Enter speaker names below (optional). The transcription will be formatted with proper "
                                                    "punctuation, sentence breaks, grammar corrections, and a title."),
                                     AppTheme::font(12), LoftPalette::secondaryText(), this);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    auto* rows = new QVBoxLayout;
    rows->setSpacing(10);
    // Rows follow the order of the labels. A repeated label adds a second row, but m_fields keeps
    // only the last field for it.
    for (const QString& label : speakers) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* name = new KitLabel(label, AppTheme::font(13, QFont::Medium), LoftPalette::secondaryText(), this);
        // All labels share this fixed width, so the arrows and fields line up in columns.
        name->setFixedWidth(80);
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(name);
        auto* arrow = new SymbolTile(QStringLiteral("arrow.right"), 14, 0, 11, this);
        arrow->setColors(DynamicColor::fixed(Qt::transparent), LoftPalette::secondaryText());
        row->addWidget(arrow);
        auto* field = new QLineEdit(m_viewModel.speakerName(label), this);
        // The object name includes the label, so each field can be found by name.
        field->setObjectName(QStringLiteral("tidyUpDialog.name.") + label);
        field->setPlaceholderText(QStringLiteral("Enter name (or leave blank)"));
        field->setFont(AppTheme::font(13));
        field->setAccessibleName(label);
        // textEdited fires only on user edits, so the initial text taken from the model is not
        // written back.
        connect(field, &QLineEdit::textEdited, this, [this, label](const QString& text) { m_viewModel.setSpeakerName(label, text); });
        // Stretch 1 gives the field all the spare width in its row.
        row->addWidget(field, 1);
        rows->addLayout(row);
        m_fields.insert(label, field);
    }
    column->addLayout(rows);

    column->addWidget(new KitDivider(Qt::Horizontal, LoftPalette::hairline(), 1.0, this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("tidyUpDialog.cancel"));
    // Cancel never becomes the default when it gets focus, so Return stays bound to Apply.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("tidyUpDialog.apply"));
    apply->setDefault(true);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // Return applies (the default button), Escape cancels (QDialog's own reject).
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

#include "moc_TidyUpDialogView.cpp"
