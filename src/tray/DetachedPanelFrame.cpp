/*
 * Turns the detached panel's stored frame in the user defaults into a placement, and writes it
 * back. restore() checks the position map and then the size map, and falls back to the initial or
 * centred kind at the first missing or malformed entry. It keeps the saved frame only while that
 * frame intersects one of the screen rectangles it is given. save() writes the same maps that
 * restore() reads, and the detached flag is stored beside them.
 */
#include "tray/DetachedPanelFrame.h"

#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

#include <QVariantMap>

#include <cmath>
#include <optional>

namespace {

QString key(const char* name)
{
    return QLatin1String(name);
}

// A number of the map, or nothing when the entry is missing or not a number.
std::optional<double> number(const QVariantMap& map, const char* name)
{
    const QVariant value = map.value(QLatin1String(name));
    bool ok = false;
    const double result = value.toDouble(&ok);
    if (!value.isValid() || !ok || !std::isfinite(result))
        return std::nullopt;
    return result;
}

} // namespace

DetachedPanelFrame::DetachedPanelFrame(UserDefaults& defaults)
    : m_defaults(defaults)
{
}

DetachedPanelFrame::Placement DetachedPanelFrame::restore(const QList<QRect>& screens) const
{
    using Kind = Placement::Kind;
    const QRect initial(QPoint(0, 0), initialSize);
    const QVariant position = m_defaults.object(key(UserDefaultsKeys::detachablePanelPosition));
    if (!position.isValid() || position.typeId() != QMetaType::QVariantMap)
        return {Kind::centred, initial};
    const auto x = number(position.toMap(), "x");
    const auto y = number(position.toMap(), "y");
    if (!x || !y)
        return {Kind::initial, initial};
    const QVariant size = m_defaults.object(key(UserDefaultsKeys::detachablePanelSize));
    if (!size.isValid())
        return {Kind::initial, initial};
    if (size.typeId() != QMetaType::QVariantMap)
        return {Kind::centred, initial};
    const auto width = number(size.toMap(), "width");
    const auto height = number(size.toMap(), "height");
    if (!width || !height)
        return {Kind::initial, initial};
    // Rounding takes halves away from zero: a stored x of 10.5 becomes 11, and -10.5 becomes -11.
    const QRect saved(int(std::lround(*x)), int(std::lround(*y)), int(std::lround(*width)), int(std::lround(*height)));
    // One overlapping pixel with any screen is enough, so a panel partly off screen keeps its
    // frame. An empty screen list always gives centred.
    for (const QRect& screen : screens) {
        if (screen.intersects(saved))
            return {Kind::saved, saved};
    }
    return {Kind::centred, initial};
}

void DetachedPanelFrame::save(const QRect& frame)
{
    m_defaults.setMap(key(UserDefaultsKeys::detachablePanelPosition), {{QStringLiteral("x"), frame.x()}, {QStringLiteral("y"), frame.y()}});
    m_defaults.setMap(key(UserDefaultsKeys::detachablePanelSize),
                      {{QStringLiteral("width"), frame.width()}, {QStringLiteral("height"), frame.height()}});
}

bool DetachedPanelFrame::isDetached() const
{
    return m_defaults.boolValue(key(UserDefaultsKeys::isPanelDetached));
}

void DetachedPanelFrame::setDetached(bool detached)
{
    m_defaults.setBool(key(UserDefaultsKeys::isPanelDetached), detached);
}

QRect DetachedPanelFrame::centred(const QSize& size, const QRect& available)
{
    // Uses integer division: a 400x500 size in (0, 0, 1920, 1080) gives the origin (760, 290). A
    // size wider than the area gives a negative offset.
    return QRect(available.x() + (available.width() - size.width()) / 2, available.y() + (available.height() - size.height()) / 2,
                 size.width(), size.height());
}
