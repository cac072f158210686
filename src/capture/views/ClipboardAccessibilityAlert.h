#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class ClipboardService;


// Shows the clipboard delivery's message that pasting at the cursor does not work in this session
// (the dictated text is on the clipboard instead). The message box does not block: the dictation
// goes on while it is open. A message still open when this ends goes with it.
class ClipboardAccessibilityAlert : public QObject {
    Q_OBJECT
public:
    explicit ClipboardAccessibilityAlert(ClipboardService& service, QObject* parent = nullptr);
    ~ClipboardAccessibilityAlert() override;

    QMessageBox* openAlert() const { return m_box; }

private:
    void show(const QString& messageText, const QString& informativeText);

    QPointer<QMessageBox> m_box;
};
