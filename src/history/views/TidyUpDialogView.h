#pragma once

#include <QDialog>
#include <QHash>
#include <QStringList>

class QLineEdit;
class TranscribeFileViewModel;

// The sheet in which the user names the speakers a transcript labels before the tidy-up: one
// name field per label, "Cancel" (Escape) and "Apply" (Return). Every edit goes straight to the
// page's names, so they stay after Cancel and are offered again next time.
class TidyUpDialogView : public QDialog {
    Q_OBJECT

public:
    TidyUpDialogView(const QStringList& speakers, TranscribeFileViewModel& viewModel, QWidget* parent = nullptr);

    QLineEdit* nameField(const QString& label) const { return m_fields.value(label); }

private:
    TranscribeFileViewModel& m_viewModel;
    QHash<QString, QLineEdit*> m_fields;
};
