#pragma once

#include <QWidget>

class KitLabel;
class ProviderActionButton;
class ProviderCard;
class ProviderConnection;
class ProviderDetailViewModel;
class ProviderKeyDeleteConfirmationView;
class ProviderSymbol;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Scheduler;
class UserDefaults;

// The provider detail page of OpenAI: the key field with "Save & Verify", the status of the last
// save and test, the configured card, the model picker and "Delete Key" with its confirmation
// sheet, and the link to the provider's key page. The state lives in its ProviderDetailViewModel,
// made afresh with the page; each time the page is shown it looks whether a verified key is stored.
class ProviderDetailView : public QWidget {
    Q_OBJECT
public:
    // OpenAI's page where keys are made.
    static constexpr char apiKeysAddress[] = "https://platform.openai.com/api-keys";

    ProviderDetailView(ProviderConnection& connection, UserDefaults& defaults, Scheduler& scheduler, QWidget* parent = nullptr);

    ProviderDetailViewModel& viewModel() const { return *m_model; }
    QLineEdit* keyField() const { return m_keyField; }
    ProviderActionButton* saveButton() const { return m_save; }
    ProviderActionButton* deleteButton() const { return m_delete; }
    QComboBox* modelPicker() const { return m_modelPicker; }
    QWidget* configuredCard() const;
    QWidget* modelSection() const { return m_modelSection; }
    QWidget* statusBox() const;
    QString statusTitle() const;
    QString statusDetail() const;
    // The notice that the saved keys could not be read; empty while it is hidden.
    QString keysProblem() const;
    // The removal sheet while it is shown.
    ProviderKeyDeleteConfirmationView* deleteSheet() const { return m_deleteSheet; }

signals:
    // The back button: the page that pushed this one shows again.
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showDeleteSheet(bool show);

    ProviderDetailViewModel* m_model;
    ProviderCard* m_configured;
    QWidget* m_modelSection;
    QComboBox* m_modelPicker;
    QLineEdit* m_keyField;
    QWidget* m_hint;
    ProviderActionButton* m_save;
    ProviderActionButton* m_delete;
    ProviderCard* m_status;
    ProviderSymbol* m_statusSymbol;
    KitLabel* m_statusTitle;
    KitLabel* m_statusDetail;
    KitLabel* m_keysProblem;
    ProviderKeyDeleteConfirmationView* m_deleteSheet = nullptr;
};
