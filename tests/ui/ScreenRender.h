#pragma once

// Rendering screens for people to look at, and the checks a person would make on them: every
// text fits its widget, every control has a name. Header only, for the ui tests.

#include "ui/kit/KitAppearance.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <string>

namespace screenrender {

inline QString artefactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
    return QStringLiteral(QV_ARTEFACT_DIR "/") + name;
}

// Renders `widget` at `scale` (2 for a 200 % screen) into a PNG under the artefact folder.
inline bool savePng(QWidget* widget, const QString& name, qreal scale = 1.0)
{
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image.save(artefactPath(name));
}

// Whether a widget is set to cut its text with an ellipsis where it lacks the room.
inline bool elides(const QWidget* widget)
{
    const QVariant mode = widget->property("elideMode");
    return mode.isValid() && mode.value<Qt::TextElideMode>() != Qt::ElideNone;
}

// The visible labels and buttons whose text does not fit and that are not set to elide: a label
// narrower than its one-line text (labels that wrap are checked for height), a button or a combo
// box smaller than its minimum size hint; and a horizontal scroll bar on show, which means a page
// wider than its window.
inline QStringList clippedTexts(QWidget* root)
{
    QStringList clipped;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || elides(label))
            continue;
        const QSize needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
        if (label->width() < needed.width() || label->height() < needed.height())
            clipped << QStringLiteral("label \"%1\" %2x%3 needs %4x%5")
                           .arg(label->text())
                           .arg(label->width())
                           .arg(label->height())
                           .arg(needed.width())
                           .arg(needed.height());
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty() || elides(button))
            continue;
        const QSize needed = button->minimumSizeHint();
        if (button->width() < needed.width() || button->height() < needed.height())
            clipped << QStringLiteral("button \"%1\" %2x%3 needs %4x%5")
                           .arg(button->text())
                           .arg(button->width())
                           .arg(button->height())
                           .arg(needed.width())
                           .arg(needed.height());
    }
    for (QComboBox* combo : root->findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(root))
            continue;
        const QSize needed = combo->minimumSizeHint();
        if (combo->width() < needed.width() || combo->height() < needed.height())
            clipped << QStringLiteral("combo box %1 %2x%3 needs %4x%5")
                           .arg(combo->objectName())
                           .arg(combo->width())
                           .arg(combo->height())
                           .arg(needed.width())
                           .arg(needed.height());
    }
    // A control that lies partly outside a widget that holds it is cut by that widget.
    QList<QWidget*> controls;
    for (QLabel* label : root->findChildren<QLabel*>())
        controls << label;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        controls << button;
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        controls << combo;
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(root))
            continue;
        QRect rect = control->rect();
        for (QWidget* inner = control; inner != root && inner->parentWidget(); inner = inner->parentWidget()) {
            rect.translate(inner->pos());
            QWidget* outer = inner->parentWidget();
            if (rect.left() < 0 || rect.right() >= outer->width() + 1) {
                QString text = control->objectName();
                if (auto* label = qobject_cast<QLabel*>(control))
                    text = label->text();
                else if (auto* button = qobject_cast<QAbstractButton*>(control); button && !button->text().isEmpty())
                    text = button->text();
                clipped << QStringLiteral("\"%1\" sticks out of %2 (%3..%4 of %5)")
                               .arg(text, outer->objectName().isEmpty() ? QString::fromLatin1(outer->metaObject()->className()) : outer->objectName())
                               .arg(rect.left())
                               .arg(rect.right())
                               .arg(outer->width());
                break;
            }
            if (outer == root)
                break;
        }
    }
    for (QScrollBar* bar : root->findChildren<QScrollBar*>()) {
        if (bar->orientation() != Qt::Horizontal || !bar->isVisibleTo(root) || bar->maximum() == 0)
            continue;
        QWidget* owner = bar->parentWidget();
        while (owner && owner->objectName().isEmpty())
            owner = owner->parentWidget();
        clipped << QStringLiteral("horizontal scroll bar in %1").arg(owner ? owner->objectName() : QString());
    }
    return clipped;
}

// The rows on show that are lower than they need to be, which cuts what they hold: a row of an
// item view lower than its delegate asks for, and a widget in a scroll area's content lower than
// its layout's minimum (for its width, when its height follows its width) or its own minimum size
// hint. Labels are clippedTexts()' part.
inline QStringList shortRows(QWidget* root)
{
    QStringList rows;
    const auto describe = [](const QWidget* widget) {
        for (const QWidget* named = widget; named; named = named->parentWidget()) {
            if (named->objectName().isEmpty())
                continue;
            if (named == widget)
                return named->objectName();
            return QStringLiteral("%1 in %2").arg(QString::fromLatin1(widget->metaObject()->className()), named->objectName());
        }
        return QString::fromLatin1(widget->metaObject()->className());
    };
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (!view->isVisibleTo(root) || !model)
            continue;
        const QRect shown = view->viewport()->rect();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, view->rootIndex());
            const QRect rect = view->visualRect(index);
            if (!rect.isValid() || !rect.intersects(shown))
                continue;
            QStyleOptionViewItem option;
            option.initFrom(view->viewport());
            option.widget = view;
            option.font = view->font();
            option.rect = rect;
            const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).height();
            if (rect.height() < needed)
                rows << QStringLiteral("row %1 of %2 is %3 high, needs %4").arg(row).arg(describe(view)).arg(rect.height()).arg(needed);
        }
    }
    for (QScrollArea* area : root->findChildren<QScrollArea*>()) {
        if (!area->isVisibleTo(root) || !area->widget())
            continue;
        const QRect shown(QPoint(), area->viewport()->size());
        for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(area->widget()) || qobject_cast<QLabel*>(widget)
                || qobject_cast<QAbstractScrollArea*>(widget->parentWidget()))
                continue;
            if (!QRect(widget->mapTo(area->viewport(), QPoint()), widget->size()).intersects(shown))
                continue;
            int needed = 0;
            if (QLayout* layout = widget->layout())
                needed = layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(widget->width()) : layout->totalMinimumSize().height();
            else
                needed = widget->minimumSizeHint().height();
            if (widget->height() < needed)
                rows << QStringLiteral("%1 is %2 high, needs %3").arg(describe(widget)).arg(widget->height()).arg(needed);
        }
    }
    return rows;
}

// The visible controls that a keyboard or screen-reader user could not name or reach: buttons,
// fields and pickers without a name of their own (a picker would be read by its value), a scroll
// area that takes Tab without a name, and a navigation card not read as a page tab.
inline QStringList unnamedControls(QWidget* root)
{
    QStringList unnamed;
    QList<QWidget*> controls;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        controls << button;
    for (QLineEdit* field : root->findChildren<QLineEdit*>())
        controls << field;
    for (QComboBox* combo : root->findChildren<QComboBox*>())
        controls << combo;
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        if (area->isVisibleTo(root) && (area->focusPolicy() & Qt::TabFocus) && area->accessibleName().isEmpty())
            unnamed << QStringLiteral("scroll area %1 takes Tab without a name").arg(area->objectName());
    }
    for (QAbstractButton* card : root->findChildren<QAbstractButton*>()) {
        if (!card->inherits("LoftSidebarCard") || !card->isVisibleTo(root))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(card);
        if (!accessible || accessible->role() != QAccessible::PageTab)
            unnamed << QStringLiteral("%1 is not read as a page tab").arg(card->objectName());
        else if (accessible->state().selected != card->isChecked())
            unnamed << QStringLiteral("%1 is read with the wrong selection").arg(card->objectName());
    }
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(root))
            continue;
        if (control->accessibleName().isEmpty())
            unnamed << QStringLiteral("%1 has no accessible name").arg(control->objectName());
        if (control->objectName().isEmpty())
            unnamed << QStringLiteral("\"%1\" has no object name").arg(control->accessibleName());
        if (!(control->focusPolicy() & Qt::TabFocus))
            unnamed << QStringLiteral("%1 is not reachable by Tab").arg(control->objectName());
    }
    return unnamed;
}

// `color` laid over the opaque `under`, by its alpha.
inline QColor over(const QColor& color, const QColor& under)
{
    const qreal alpha = color.alphaF();
    const auto mix = [alpha](int top, int bottom) { return qRound(top * alpha + bottom * (1.0 - alpha)); };
    return QColor(mix(color.red(), under.red()), mix(color.green(), under.green()), mix(color.blue(), under.blue()));
}

// The relative luminance of an opaque sRGB colour.
inline qreal luminance(const QColor& color)
{
    const auto linear = [](int channel) {
        const qreal c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

// The contrast ratio (1 to 21) of `foreground`, laid over the opaque `background`, against it.
inline qreal contrast(const QColor& foreground, const QColor& background)
{
    const qreal a = luminance(over(foreground, background));
    const qreal b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A list for a test message: one entry a line.
inline std::string listed(const QStringList& entries)
{
    return entries.join(QLatin1Char('\n')).toStdString();
}

} // namespace screenrender
