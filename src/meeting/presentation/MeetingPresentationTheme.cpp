/*
 * Keeps design values inside their ranges and converts designs to and from JSON. sanitized
 * rebuilds a design field by field with the helpers below: non-finite numbers take a per-field
 * fallback, finite ones are clamped, text is trimmed and cut, and unknown layout words and unsafe
 * image names are replaced. fromJson starts from a default design and overwrites only the keys
 * present, refusing the design at the first key of the wrong type; it does not sanitise, so
 * callers run sanitized afterwards. toJson writes every field plus each image name that is set.
 */
#include "meeting/presentation/MeetingPresentationTheme.h"

#include <QFileInfo>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// Example: clampedOr(200, 18, 96, 48) is 96 and clampedOr(NaN, 18, 96, 48) is 48; the fallback is
// used only for NaN and infinities.
double clampedOr(double value, double lower, double upper, double fallback)
{
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, lower, upper);
}

// The limit applies after trimming and only to non-empty text; the fallback is returned as given.
QString trimmedOr(const QString& text, const QString& fallback, qsizetype limit)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed.left(limit);
}

// An unsafe name empties the field instead of rejecting the whole design.
std::optional<QString> safeAsset(const std::optional<QString>& name)
{
    if (name && MeetingPresentationTheme::isSafeAssetName(*name))
        return name;
    return std::nullopt;
}

// Reads one optional key into `target`, which keeps its value when the key is missing or null;
// false when the key holds the wrong type.
template<typename T, typename Is, typename Get>
bool readIfPresent(const QJsonObject& object, const char* key, T& target, Is holdsType, Get take)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // A wrong type makes the caller refuse the whole design, not just this field.
    if (!holdsType(value))
        return false;
    target = take(value);
    return true;
}

bool readNumber(const QJsonObject& object, const char* key, double& target)
{
    return readIfPresent(object, key, target, [](const QJsonValue& v) { return v.isDouble(); }, [](const QJsonValue& v) { return v.toDouble(); });
}

bool readBool(const QJsonObject& object, const char* key, bool& target)
{
    return readIfPresent(object, key, target, [](const QJsonValue& v) { return v.isBool(); }, [](const QJsonValue& v) { return v.toBool(); });
}

bool readString(const QJsonObject& object, const char* key, QString& target)
{
    return readIfPresent(object, key, target, [](const QJsonValue& v) { return v.isString(); }, [](const QJsonValue& v) { return v.toString(); });
}

// A present string is always wrapped, even an empty one; sanitized empties it later if the name is
// unsafe.
bool readOptionalString(const QJsonObject& object, const char* key, std::optional<QString>& target)
{
    return readIfPresent(object, key, target, [](const QJsonValue& v) { return v.isString(); },
                         [](const QJsonValue& v) { return std::optional<QString>(v.toString()); });
}

// A present colour must be a complete object, so a colour missing alpha makes the whole design
// unreadable.
bool readColor(const QJsonObject& object, const char* key, PresentationColor& target)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    const std::optional<PresentationColor> color = PresentationColor::fromJson(value);
    if (!color)
        return false;
    target = *color;
    return true;
}

} // namespace

PresentationColor PresentationColor::sanitized() const
{
    PresentationColor result;
    // Example: {NaN, 2, -1, inf} becomes {0, 1, 0, 1}, the infinite alpha taking its fallback of
    // 1.
    result.red = std::clamp(std::isfinite(red) ? red : 0.0, 0.0, 1.0);
    result.green = std::clamp(std::isfinite(green) ? green : 0.0, 0.0, 1.0);
    result.blue = std::clamp(std::isfinite(blue) ? blue : 0.0, 0.0, 1.0);
    result.alpha = std::clamp(std::isfinite(alpha) ? alpha : 1.0, 0.0, 1.0);
    return result;
}

QJsonObject PresentationColor::toJson() const
{
    return QJsonObject{{QStringLiteral("red"), red}, {QStringLiteral("green"), green}, {QStringLiteral("blue"), blue}, {QStringLiteral("alpha"), alpha}};
}

std::optional<PresentationColor> PresentationColor::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    PresentationColor color;
    double* targets[] = {&color.red, &color.green, &color.blue, &color.alpha};
    const char* keys[] = {"red", "green", "blue", "alpha"};
    // Extra keys are ignored and nothing is clamped here.
    for (int i = 0; i < 4; ++i) {
        const QJsonValue component = object.value(QLatin1String(keys[i]));
        if (!component.isDouble())
            return std::nullopt;
        *targets[i] = component.toDouble();
    }
    return color;
}

MeetingPresentationTheme MeetingPresentationTheme::monochrome()
{
    // The member defaults are the monochrome design; the id default makes a fresh UUID on each
    // call.
    return MeetingPresentationTheme();
}

bool MeetingPresentationTheme::isSafeAssetName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    if (QFileInfo(name).fileName() != name)
        return false;
    // Only the suffix is checked, case-insensitively: "A.PNG" passes, "a.jpg" fails; the file's
    // content is not looked at.
    return name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

MeetingPresentationTheme MeetingPresentationTheme::sanitized() const
{
    // Starting from a full copy is what carries id and the show flags through unchanged.
    MeetingPresentationTheme result = *this;
    // e.g. "  Board  " becomes "Board", a blank name becomes "Untitled design", and a longer name
    // keeps its first 100 characters.
    result.name = trimmedOr(name, QStringLiteral("Untitled design"), 100);
    result.backgroundColor = backgroundColor.sanitized();
    result.headerColor = headerColor.sanitized();
    result.footerColor = footerColor.sanitized();
    result.textColor = textColor.sanitized();
    result.accentColor = accentColor.sanitized();
    // Each fallback equals the member's default value.
    result.headerOpacity = clampedOr(headerOpacity, 0, 1, 1);
    result.footerOpacity = clampedOr(footerOpacity, 0, 1, 1);
    result.backgroundImageOpacity = clampedOr(backgroundImageOpacity, 0, 1, 0.2);
    result.backgroundImageFileName = safeAsset(backgroundImageFileName);
    result.logoFileName = safeAsset(logoFileName);
    result.fontName = trimmedOr(fontName, QString::fromLatin1(systemFont), 150);
    result.questionSize = clampedOr(questionSize, 18, 96, 48);
    result.detailSize = clampedOr(detailSize, 10, 40, 20);
    static const QStringList layouts{QStringLiteral("leading"), QStringLiteral("centered"), QStringLiteral("logoRight")};
    static const QStringList alignments{QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
    // Layout and alignment words are matched exactly and case-sensitively; anything else takes the
    // default word.
    if (!layouts.contains(headerLayout))
        result.headerLayout = QStringLiteral("leading");
    if (!alignments.contains(textAlignment))
        result.textAlignment = QStringLiteral("left");
    result.contentPadding = clampedOr(contentPadding, 8, 120, 40);
    result.headerHorizontalPadding = clampedOr(headerHorizontalPadding, 0, 120, 40);
    result.headerVerticalPadding = clampedOr(headerVerticalPadding, 0, 80, 24);
    result.footerHorizontalPadding = clampedOr(footerHorizontalPadding, 0, 120, 40);
    result.footerVerticalPadding = clampedOr(footerVerticalPadding, 0, 80, 20);
    result.logoSize = clampedOr(logoSize, 24, 320, 140);
    return result;
}

MeetingPresentationTheme MeetingPresentationTheme::sanitized(const QSet<QString>& fontNames) const
{
    MeetingPresentationTheme result = sanitized();
    // "System" is accepted without being in fontNames; any other missing family is replaced, e.g.
    // "Optima" with the set {"Arial"} becomes "System".
    if (result.fontName != QLatin1String(systemFont) && !fontNames.contains(result.fontName))
        result.fontName = QString::fromLatin1(systemFont);
    return result;
}

QJsonObject MeetingPresentationTheme::toJson() const
{
    // The id is written in upper case without braces, a form that fromJson reads back through
    // QUuid::fromString.
    QJsonObject object{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("name"), name},
        {QStringLiteral("backgroundColor"), backgroundColor.toJson()},
        {QStringLiteral("headerColor"), headerColor.toJson()},
        {QStringLiteral("footerColor"), footerColor.toJson()},
        {QStringLiteral("textColor"), textColor.toJson()},
        {QStringLiteral("accentColor"), accentColor.toJson()},
        {QStringLiteral("headerOpacity"), headerOpacity},
        {QStringLiteral("footerOpacity"), footerOpacity},
        {QStringLiteral("backgroundImageOpacity"), backgroundImageOpacity},
        {QStringLiteral("fontName"), fontName},
        {QStringLiteral("questionSize"), questionSize},
        {QStringLiteral("detailSize"), detailSize},
        {QStringLiteral("headerLayout"), headerLayout},
        {QStringLiteral("textAlignment"), textAlignment},
        {QStringLiteral("contentPadding"), contentPadding},
        {QStringLiteral("headerHorizontalPadding"), headerHorizontalPadding},
        {QStringLiteral("headerVerticalPadding"), headerVerticalPadding},
        {QStringLiteral("footerHorizontalPadding"), footerHorizontalPadding},
        {QStringLiteral("footerVerticalPadding"), footerVerticalPadding},
        {QStringLiteral("logoSize"), logoSize},
        {QStringLiteral("showHeader"), showHeader},
        {QStringLiteral("showFooter"), showFooter},
        {QStringLiteral("showProgress"), showProgress},
        {QStringLiteral("showNavigationButtons"), showNavigationButtons},
        {QStringLiteral("showContext"), showContext},
        {QStringLiteral("showLogo"), showLogo},
    };
    // Absent image names are left out rather than written as null; fromJson treats both as none.
    if (backgroundImageFileName)
        object.insert(QStringLiteral("backgroundImageFileName"), *backgroundImageFileName);
    if (logoFileName)
        object.insert(QStringLiteral("logoFileName"), *logoFileName);
    return object;
}

std::optional<MeetingPresentationTheme> MeetingPresentationTheme::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MeetingPresentationTheme theme;
    const QJsonValue id = object.value(QLatin1String("id"));
    // A present id must be a string parsing to a non-null UUID, otherwise the design is refused;
    // without an id the fresh default stays.
    if (!id.isUndefined() && !id.isNull()) {
        const QUuid parsed = id.isString() ? QUuid::fromString(id.toString()) : QUuid();
        if (parsed.isNull())
            return std::nullopt;
        theme.id = parsed;
    }
    // The chain stops at the first bad key, and the design is then discarded whole.
    const bool ok = readString(object, "name", theme.name) && readColor(object, "backgroundColor", theme.backgroundColor)
        && readColor(object, "headerColor", theme.headerColor) && readColor(object, "footerColor", theme.footerColor)
        && readColor(object, "textColor", theme.textColor) && readColor(object, "accentColor", theme.accentColor)
        && readNumber(object, "headerOpacity", theme.headerOpacity) && readNumber(object, "footerOpacity", theme.footerOpacity)
        && readNumber(object, "backgroundImageOpacity", theme.backgroundImageOpacity)
        && readOptionalString(object, "backgroundImageFileName", theme.backgroundImageFileName)
        && readOptionalString(object, "logoFileName", theme.logoFileName) && readString(object, "fontName", theme.fontName)
        && readNumber(object, "questionSize", theme.questionSize) && readNumber(object, "detailSize", theme.detailSize)
        && readString(object, "headerLayout", theme.headerLayout) && readString(object, "textAlignment", theme.textAlignment)
        && readNumber(object, "contentPadding", theme.contentPadding)
        && readNumber(object, "headerHorizontalPadding", theme.headerHorizontalPadding)
        && readNumber(object, "headerVerticalPadding", theme.headerVerticalPadding)
        && readNumber(object, "footerHorizontalPadding", theme.footerHorizontalPadding)
        && readNumber(object, "footerVerticalPadding", theme.footerVerticalPadding) && readNumber(object, "logoSize", theme.logoSize)
        && readBool(object, "showHeader", theme.showHeader) && readBool(object, "showFooter", theme.showFooter)
        && readBool(object, "showProgress", theme.showProgress) && readBool(object, "showNavigationButtons", theme.showNavigationButtons)
        && readBool(object, "showContext", theme.showContext) && readBool(object, "showLogo", theme.showLogo);
    if (!ok)
        return std::nullopt;
    return theme;
}
