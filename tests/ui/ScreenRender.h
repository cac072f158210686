#pragma once

// Rendering screens for people to look at, and the checks a person would make on them: every
// text fits its widget, every control has a name. Header only, for the ui tests.

#include "ui/kit/KitAppearance.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <QWidget>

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

// The visible labels and buttons whose text does not fit: a label narrower than its one-line text
// (labels that wrap are checked for height), a button smaller than its size hint.
inline QStringList clippedTexts(QWidget* root)
{
    QStringList clipped;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty())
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
        if (!button->isVisibleTo(root) || button->text().isEmpty())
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
    return clipped;
}

// The visible controls that a keyboard or screen-reader user could not name or reach.
inline QStringList unnamedControls(QWidget* root)
{
    QStringList unnamed;
    QList<QWidget*> controls;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        controls << button;
    for (QLineEdit* field : root->findChildren<QLineEdit*>())
        controls << field;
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

// A list for a test message: one entry a line.
inline std::string listed(const QStringList& entries)
{
    return entries.join(QLatin1Char('\n')).toStdString();
}

} // namespace screenrender
