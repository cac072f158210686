#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class StyledButton;

// The confirmation sheet of a key removal: "Delete API Key?", what the removal means for the
// named provider, "Cancel" (Escape) and "DELETE" (Return). Nothing has to be typed to confirm.
class ProviderKeyDeleteConfirmationView : public QDialog {
    Q_OBJECT
public:
    ProviderKeyDeleteConfirmationView(const QString& provider, std::function<void()> onConfirm, std::function<void()> onCancel,
                                      QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }
    StyledButton* cancelButton() const { return m_cancel; }
    StyledButton* deleteButton() const { return m_delete; }

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onConfirm;
    std::function<void()> m_onCancel;
    QLabel* m_message;
    StyledButton* m_cancel;
    StyledButton* m_delete;
};
