#pragma once

#include <QWidget>

#include <optional>

class FormFieldFrame;
class FormHelpText;
class FormLabelText;
class KitLabel;
class StylableTextEditor;

// A labelled multi-line form editor: the label (only when the title is not empty), the editor
// box at least `minHeight` tall (form background, radius 8, theme border) with a light
// placeholder shown while the text is empty (clicks pass through it), and the help text when one
// is given. textChanged() on every edit.
class AppTextEditor : public QWidget {
    Q_OBJECT
public:
    AppTextEditor(const QString& title, const QString& placeholder, const std::optional<QString>& helpText, qreal minHeight = 80,
                  int fontSize = 0, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Only the look and editing: the text stays selectable.
    void setDisabled(bool disabled);

    StylableTextEditor* editor() const { return m_editor; }
    KitLabel* placeholderLabel() const { return m_placeholder; }
    FormLabelText* label() const { return m_label; }
    FormHelpText* help() const { return m_help; }

signals:
    void textChanged(const QString& text);

private:
    void updatePlaceholder();

    FormLabelText* m_label = nullptr;
    FormFieldFrame* m_frame;
    StylableTextEditor* m_editor;
    KitLabel* m_placeholder;
    FormHelpText* m_help = nullptr;
};
