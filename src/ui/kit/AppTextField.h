#pragma once

#include "ui/DynamicColor.h"

#include <QWidget>

#include <optional>

class FormFieldFrame;
class FormHelpText;
class FormLabelText;
class StylableTextField;

// A labelled single-line form field: the label (only when the title is not empty), the input box
// `height` tall (the form background, radius 8, a border of `borderWidth` in `borderColor` or
// the theme border), and the help text when one is given (an empty one still takes its row).
// The text is the caller's: textChanged() on every keystroke, committed() on Return or when the
// field loses focus.
//
//     auto* name = new AppTextField(tr("Name"), tr("My list"), std::nullopt, this);
//     connect(name, &AppTextField::textChanged, model, &Model::setName);
class AppTextField : public QWidget {
    Q_OBJECT
public:
    struct Options {
        qreal height = 44;
        int labelSpacing = 4;
        int helpSpacing = 4;
        qreal borderWidth = 1;
        std::optional<DynamicColor> borderColor;
    };

    AppTextField(const QString& title, const QString& placeholder, const std::optional<QString>& helpText,
                 QWidget* parent = nullptr);
    AppTextField(const QString& title, const QString& placeholder, const std::optional<QString>& helpText,
                 const Options& options, QWidget* parent = nullptr);
    ~AppTextField() override;

    QString text() const;
    // Replaces the text only when it differs (the caret stays otherwise).
    void setText(const QString& text);
    // Only the look and editing: a disabled field shows its text and takes no changes.
    void setDisabled(bool disabled);
    bool isDisabled() const { return m_disabled; }

    StylableTextField* input() const { return m_input; }
    FormLabelText* label() const { return m_label; }
    FormHelpText* help() const { return m_help; }
    FormFieldFrame* frame() const { return m_frame; }

signals:
    void textChanged(const QString& text);
    void committed();

private:
    FormLabelText* m_label = nullptr;
    FormFieldFrame* m_frame;
    StylableTextField* m_input;
    FormHelpText* m_help = nullptr;
    bool m_disabled = false;
};
