#pragma once

#include <QWidget>

class EnhancedPermissionRow;
class EnhancedToggleRow;
class QLabel;
class QPushButton;
class TranscriptionModelCard;
class WelcomePrimaryButton;
class WelcomeViewModel;

// The first-run screen of the main window: the header and the "Transcription Model" card on the
// left, the required permissions and the automatic-updates switch on the right, and one main
// button below that shows and performs the next step. It reads everything from its view-model
// and re-reads the permissions each time the application becomes active; when the view-model asks
// for completion the screen emits completed(), once.
class WelcomeView : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeView(WelcomeViewModel& model, QWidget* parent = nullptr);

    WelcomeViewModel& model() const { return m_model; }
    // Ends the entrance animation at once, every part fully shown.
    void finishEntrance();

signals:
    void completed();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void startEntrance();

    WelcomeViewModel& m_model;
    bool m_appeared = false;
    QWidget* m_left;
    QWidget* m_right;
    QWidget* m_buttons;
    QLabel* m_header;
    TranscriptionModelCard* m_modelCard;
    EnhancedPermissionRow* m_microphone;
    EnhancedPermissionRow* m_accessibility;
    EnhancedToggleRow* m_updates;
    WelcomePrimaryButton* m_primary;
    QPushButton* m_skipAccessibility;
    QPushButton* m_skipMicrophone;
};
