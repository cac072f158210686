/*
 * Builds the Manage Tags sheet over a TagManagementViewModel that it creates and parents to
 * itself. The sheet never edits tags directly: the Add button and each row's edit and delete
 * actions call into the model. The model's signals rebuild the rows or open a TagEditView or a
 * delete confirmation, at most one of each at a time. When either dialog finishes, the matching
 * close method on the model is called so its state resets.
 */
#include "library/views/TagManagementView.h"

#include "library/TagManagementViewModel.h"
#include "library/views/TagEditView.h"
#include "library/views/TagRowView.h"
#include "library/views/TagSheetControls.h"
#include "ui/AppTheme.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The sheet's card is 400 by 360 with this much space around it.
constexpr int cardPadding = 16;

} // namespace

TagManagementView::TagManagementView(TagsManager& tags, QWidget* parent)
    : QDialog(parent)
    , m_model(new TagManagementViewModel(tags, systemClock(), this))
{
    setObjectName(QStringLiteral("tagManagement"));
    setWindowTitle(tr("Manage Tags"));
    setWindowModality(Qt::WindowModal);
    // The window is the card plus padding on every side: 400 + 32 by 360 + 32, that is 432 by 392.
    setFixedSize(400 + 2 * cardPadding, 360 + 2 * cardPadding);
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));

    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    card->setSpacing(0);

    auto* header = new TagSheetSurface(0, this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    auto* title = new KitLabel(tr("Manage Tags"), AppTheme::font(18, QFont::Bold), TagSheetColors::primaryText(), header);
    title->setObjectName(QStringLiteral("tagManagement.title"));
    headerRow->addWidget(title);
    headerRow->addStretch(1);

    m_add = new TagPlainButton(header);
    m_add->setObjectName(QStringLiteral("tagManagement.add"));
    m_add->setAccessibleName(tr("Add"));
    m_add->setFill(TagSheetColors::accent());
    m_add->setRadius(6);
    m_add->contentLayout()->setContentsMargins(12, 6, 12, 6);
    m_add->contentLayout()->setSpacing(4);
    m_add->addContent(new TagSymbolView(QStringLiteral("plus"), 12, TagSheetColors::onAccent(), QSize(12, 12), m_add), 0, Qt::AlignVCenter);
    m_add->addContent(new KitLabel(tr("Add"), AppTheme::font(13), TagSheetColors::onAccent(), m_add), 0, Qt::AlignVCenter);
    headerRow->addWidget(m_add);
    m_close = new TagSymbolButton(QStringLiteral("xmark"), 16, TagSheetColors::primaryText(), QSize(20, 20), tr("Close"), header);
    m_close->setObjectName(QStringLiteral("tagManagement.close"));
    headerRow->addWidget(m_close);
    card->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tagManagement.list"));
    scroll->setAccessibleName(tr("Tags"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is not filled, so the list's own surface shows through.
    scroll->viewport()->setAutoFillBackground(false);
    // No parent here: setWidget takes ownership of the list.
    m_list = new TagSheetSurface(0);
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(16, 16, 16, 16);
    m_rows->setSpacing(8);
    // The trailing stretch keeps rows packed at the top; rebuildRows inserts rows before it by
    // index.
    m_rows->addStretch(1);
    scroll->setWidget(m_list);
    card->addWidget(scroll, 1);

    connect(m_add, &QAbstractButton::clicked, m_model, &TagManagementViewModel::beginAdd);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_model, &TagManagementViewModel::tagsChanged, this, &TagManagementView::rebuildRows);
    connect(m_model, &TagManagementViewModel::showingAddTagChanged, this, &TagManagementView::syncAddEditor);
    connect(m_model, &TagManagementViewModel::editingTagChanged, this, &TagManagementView::syncEditEditor);
    connect(m_model, &TagManagementViewModel::deleteConfirmationChanged, this, &TagManagementView::syncConfirmation);
    // Fills the rows once for the tags present at construction.
    rebuildRows();
}

QList<TagRowView*> TagManagementView::rows() const
{
    QList<TagRowView*> rows;
    for (int i = 0; i < m_rows->count(); ++i) {
        // Only items whose widget is a TagRowView count; the stretch item has no widget, and
        // qobject_cast on null skips it.
        if (auto* row = qobject_cast<TagRowView*>(m_rows->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

void TagManagementView::rebuildRows()
{
    for (TagRowView* row : rows()) {
        // The row is removed from the layout and hidden at once, because deleteLater frees it only
        // when control returns to the event loop.
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    int index = 0;
    for (const Tag& tag : m_model->tags()) {
        auto* row = new TagRowView(
            tag, [this, tag] { m_model->beginEdit(tag); }, [this, tag] { m_model->requestDelete(tag); }, m_list);
        // A running index places rows above the stretch in the model's order, e.g. the third tag
        // goes to index 2.
        m_rows->insertWidget(index++, row);
    }
}

void TagManagementView::openEditor(bool isNew)
{
    // An editor that is already open blocks a second one, whether for adding or editing.
    if (m_editor)
        return;
    // The save lambdas capture only the model pointer, calling addTag for a new tag and saveEdit
    // otherwise.
    TagManagementViewModel* model = m_model;
    TagEditView::SaveAction save;
    if (isNew)
        save = [model](const QString& name, const QString& icon, const QString& color) { model->addTag(name, icon, color); };
    else
        save = [model](const QString& name, const QString& icon, const QString& color) { model->saveEdit(name, icon, color); };
    m_editor = new TagEditView(m_model->draft(), isNew, std::move(save), this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    // finished fires on both accept and reject, so the model's add or edit state is cleared
    // however the editor closes.
    connect(m_editor, &QDialog::finished, this, [this, isNew] {
        if (isNew)
            m_model->closeAddEditor();
        else
            m_model->closeEditEditor();
    });
    m_editor->open();
}

// The editors close themselves (after saving, or on Cancel); these only open them.
void TagManagementView::syncAddEditor()
{
    if (m_model->showingAddTag())
        openEditor(true);
}

void TagManagementView::syncEditEditor()
{
    if (m_model->editingTag())
        openEditor(false);
}

void TagManagementView::syncConfirmation()
{
    // The box is built only while the model asks for it and no box is open already.
    if (!m_model->showingDeleteConfirmation() || m_confirmation)
        return;
    m_confirmation = new QMessageBox(QMessageBox::Warning, tr("Delete Category"), tr("Delete Category"), QMessageBox::NoButton, this);
    m_confirmation->setObjectName(QStringLiteral("tagManagement.deleteConfirmation"));
    m_confirmation->setInformativeText(m_model->deleteConfirmationMessage());
    QPushButton* cancel = m_confirmation->addButton(tr("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("tagManagement.deleteConfirmation.cancel"));
    QPushButton* remove = m_confirmation->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("tagManagement.deleteConfirmation.delete"));
    // Cancel is the default button, so pressing Return does not delete.
    m_confirmation->setDefaultButton(cancel);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // Only the Delete button confirms, and any way of closing the box calls
    // closeDeleteConfirmation.
    connect(remove, &QAbstractButton::clicked, m_model, &TagManagementViewModel::confirmDelete);
    connect(m_confirmation, &QDialog::finished, m_model, &TagManagementViewModel::closeDeleteConfirmation);
    m_confirmation->open();
}

void TagManagementView::paintEvent(QPaintEvent*)
{
    // Paints the sheet surface behind the header and the list.
    TagSheetSurface::paint(this, 12);
}

#include "moc_TagManagementView.cpp"
