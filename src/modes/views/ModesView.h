#pragma once

#include "modes/views/ModeDetailView.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AccentSwitchToggleStyle;
class QAbstractButton;
class GlassRoundedLabel;
class LoftSidebarCard;
class QDialog;
class QMessageBox;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StylesModuleSwitch;

// The Styles page: the switch of the AI styles, the list of styles with "Create", and the editor
// of the selected style (or an empty state when there is none). Holds no data of its own: the
// styles, the selection, the delete confirmation and the error toast live in the modes view
// model. Switching the styles on without a verified provider opens the sheet that
// `makeAPIKeySheet` builds instead.
class ModesView : public QWidget {
    Q_OBJECT
public:
    ModesView(const ModeDetailView::Services& services, StylesModuleSwitch& moduleSwitch,
              std::function<QDialog*(QWidget* parent)> makeAPIKeySheet, std::function<void()> onBack = {}, QWidget* parent = nullptr);

    // The symbol of a style in the list, by its whole name in lower case.
    static QString iconName(const Mode& mode);
    // The page's subtitle: where the style is overridden by hand, with or without a tray icon.
    static QString subtitle(bool trayShown);

    AccentSwitchToggleStyle* moduleToggle() const { return m_toggle; }
    QList<LoftSidebarCard*> rows() const { return m_rows; }
    QScrollArea* rowsArea() const { return m_rowsScroll; }
    QAbstractButton* createButton() const { return m_create; }
    ModeDetailView* editor() const { return m_editor; }
    QWidget* emptyState() const { return m_empty; }
    bool isEditorShown() const;
    QMessageBox* deleteAlert() const { return m_deleteAlert; }
    QDialog* apiKeySheet() const { return m_sheet; }
    GlassRoundedLabel* toast() const { return m_toast; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildRows();
    void selectionChanged();
    void revealSelectedRow();
    void updateToggle();
    void showAPIKeySheet();
    void deleteAlertChanged();
    void toastChanged();
    void placeToast();

    ModesViewModel& m_modes;
    StylesModuleSwitch& m_switch;
    std::function<QDialog*(QWidget*)> m_makeSheet;
    std::function<void()> m_onBack;
    AccentSwitchToggleStyle* m_toggle;
    QScrollArea* m_rowsScroll;
    QWidget* m_rowsHolder;
    QVBoxLayout* m_rowsLayout;
    QList<LoftSidebarCard*> m_rows;
    QAbstractButton* m_create;
    QStackedWidget* m_stack;
    ModeDetailView* m_editor;
    QWidget* m_empty;
    QMessageBox* m_deleteAlert = nullptr;
    QDialog* m_sheet = nullptr;
    GlassRoundedLabel* m_toast;
    // The style the list last scrolled to.
    std::optional<QUuid> m_revealed;
};
