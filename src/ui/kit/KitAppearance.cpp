#include "ui/kit/KitAppearance.h"

#include "ui/ThemePalette.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

constexpr const char* popupClasses[] = {"QMenu", "QMenuBar", "QMessageBox"};

// Setting a class palette tells the application its palette changed, and whoever follows the
// desktop answers that by choosing again; this keeps that answer from starting over.
bool settingPopups = false;

void setPopupPalette(const QPalette& palette)
{
    if (settingPopups || !QCoreApplication::instance())
        return;
    settingPopups = true;
    for (const char* className : popupClasses)
        QApplication::setPalette(palette, className);
    // Menus already made are windows of their own: tell them to take their palette again.
    QEvent changed(QEvent::ApplicationPaletteChange);
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        if (!widget->isWindow() || widget->testAttribute(Qt::WA_SetPalette))
            continue;
        for (const char* className : popupClasses) {
            if (widget->inherits(className)) {
                QCoreApplication::sendEvent(widget, &changed);
                break;
            }
        }
    }
    settingPopups = false;
}

} // namespace

void KitAppearance::apply(QWidget* widget, Appearance appearance)
{
    if (appearanceOf(widget->palette()) == appearance && widget->testAttribute(Qt::WA_SetPalette))
        return;
    widget->setPalette(ThemePalette::make(appearance));
}

void KitAppearance::applyToPopups(Appearance appearance)
{
    setPopupPalette(ThemePalette::make(appearance));
}

void KitAppearance::releasePopups()
{
    setPopupPalette(QApplication::palette());
}
