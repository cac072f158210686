#include "ui/kit/Icons.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

// The bundled drawings live in a resource of this static library; nothing else refers to it, so
// it is registered here before the first use.
static void registerBundledSymbols()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(symbols);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// Symbol names and the freedesktop symbolic icons that stand for them.
const QHash<QString, QString>& themeNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("tray.full"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("text.bubble"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("rectangle.slash"), QStringLiteral("action-unavailable-symbolic")},
        {QStringLiteral("waveform.and.person.filled"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("x-office-presentation-symbolic")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record-symbolic")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop-symbolic")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("document-new-symbolic")},
        {QStringLiteral("doc.text"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("arrow.left"), QStringLiteral("go-previous-symbolic")},
        {QStringLiteral("heart"), QStringLiteral("emblem-favorite-symbolic")},
        {QStringLiteral("sun.max"), QStringLiteral("weather-clear-symbolic")},
        {QStringLiteral("moon"), QStringLiteral("weather-clear-night-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("clock"), QStringLiteral("preferences-system-time-symbolic")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("preferences-system-symbolic")},
        {QStringLiteral("note.text"), QStringLiteral("accessories-text-editor-symbolic")},
        {QStringLiteral("person.2"), QStringLiteral("system-users-symbolic")},
        {QStringLiteral("book.closed"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("document-import-symbolic")},
        {QStringLiteral("checklist"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-grid-symbolic")},
        {QStringLiteral("waveform"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help-about-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("arrow.down.to.line"), QStringLiteral("document-save-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("edit-clear-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next-symbolic")},
    };
    return names;
}

QString bundledPath(const QString& name)
{
    registerBundledSymbols();
    return QStringLiteral(":/quillvoice/symbols/") + name + QStringLiteral(".svg");
}

// The symbol's shape in black on transparent, or a null image: drawn from the icon theme or the
// bundled SVG.
QImage drawShape(const QString& name, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QString theme = themeNames().value(name);
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme)) {
        QPainter painter(&image);
        QIcon::fromTheme(theme).paint(&painter, image.rect());
        return image;
    }
    QSvgRenderer renderer(bundledPath(name));
    if (!renderer.isValid())
        return QImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(image.rect()));
    return image;
}

} // namespace

QImage Icons::shape(const QString& name, int pixels)
{
    // A page asks for the same few symbols in several colours and for every control that shows
    // one; the theme lookup and the SVG are paid once per name and size. A name with no drawing
    // is remembered as well, so that it is not looked up again on every paint.
    static QMutex mutex;
    static QHash<QPair<QString, int>, QImage> shapes;
    const QPair<QString, int> key(name, pixels);
    {
        QMutexLocker lock(&mutex);
        const auto found = shapes.constFind(key);
        if (found != shapes.constEnd())
            return *found;
    }
    const QImage image = drawShape(name, pixels);
    QMutexLocker lock(&mutex);
    return *shapes.insert(key, image);
}

bool Icons::hasBundled(const QString& name)
{
    return QFile::exists(bundledPath(name));
}

QPixmap Icons::tinted(const QString& name, int size, const QColor& color, qreal devicePixelRatio)
{
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    // Widgets that tint as they paint ask for the same few symbols on every frame: each is drawn
    // from its SVG once per colour and size.
    const QString key = QStringLiteral("qv.symbol/%1/%2/%3/%4").arg(name).arg(pixels).arg(color.rgba(), 0, 16).arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QImage image = shape(name, pixels);
    if (image.isNull())
        return QPixmap();
    // The shared shape stays black: the tint goes on a copy of it.
    image.detach();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon Icons::tintedIcon(const QString& name, int size, const QColor& color)
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0})
        icon.addPixmap(tinted(name, size, color, ratio));
    return icon;
}

QIcon Icons::symbol(const QString& name)
{
    return tintedIcon(name, 16, QColor(60, 60, 60));
}
