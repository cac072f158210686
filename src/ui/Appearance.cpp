/*
 * Decides light or dark from the lightness of a palette's window colour, and falls back to light
 * when no GUI application exists.
 */
#include "ui/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

Appearance appearanceOf(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

Appearance currentAppearance()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Appearance::light;
    return appearanceOf(QGuiApplication::palette());
}
