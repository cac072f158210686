#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

// Symbols by the names the screens use ("clock", "arrow.up.circle"). The desktop's symbolic
// theme icon is used where the icon theme has one; otherwise the SVG bundled with the
// application. The mapping table in Icons.cpp is the only place symbol names meet icon names.
class Icons {
public:
    // The symbol as an icon in the default text colour (for menus and tool buttons).
    static QIcon symbol(const QString& name);
    // The symbol drawn `size` pixels square in one colour, for the device pixel ratio given.
    static QPixmap tinted(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    // An icon of the tinted symbol.
    static QIcon tintedIcon(const QString& name, int size, const QColor& color);
    // The symbol's shape `pixels` square in black on transparent, or a null image when there is no
    // drawing for the name. Drawn once per name and size; later calls answer the same image.
    static QImage shape(const QString& name, int pixels);
    // Whether a bundled drawing exists for the name.
    static bool hasBundled(const QString& name);
};
