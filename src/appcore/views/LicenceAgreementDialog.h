#pragma once

#include "appcore/LicenceDocument.h"

#include <QDialog>

// The terms window shown at start until the current terms are accepted: the heading, a hint,
// the terms text (read-only, selectable), the version line and the buttons "Quit" and "Agree".
// Agree accepts; Quit, Escape and the title bar's close button decline. Return does nothing, so
// the terms are never accepted by a stray key.
class LicenceAgreementDialog : public QDialog {
    Q_OBJECT
public:
    explicit LicenceAgreementDialog(const LicenceDocument& document, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
