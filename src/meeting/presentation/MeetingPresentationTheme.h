#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// An sRGB colour of a presentation design, each component meaningful from 0 to 1.
struct PresentationColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const PresentationColor&) const = default;

    // Components that are not finite become 0 (alpha 1), then all are clamped to 0…1.
    PresentationColor sanitized() const;
    QJsonObject toJson() const;
    // All four keys are required and must be numbers.
    static std::optional<PresentationColor> fromJson(const QJsonValue& value);
};

// How the shareable presentation window draws the current discussion point.
struct MeetingPresentationTheme {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Monochrome");
    PresentationColor backgroundColor{1, 1, 1, 1};
    PresentationColor headerColor{1, 1, 1, 1};
    PresentationColor footerColor{1, 1, 1, 1};
    PresentationColor textColor{0, 0, 0, 1};
    PresentationColor accentColor{0, 0, 0, 1};
    double headerOpacity = 1;
    double footerOpacity = 1;
    double backgroundImageOpacity = 0.2;
    std::optional<QString> backgroundImageFileName;
    std::optional<QString> logoFileName;
    QString fontName = QStringLiteral("System");
    double questionSize = 48;
    double detailSize = 20;
    QString headerLayout = QStringLiteral("leading");
    QString textAlignment = QStringLiteral("left");
    double contentPadding = 40;
    double headerHorizontalPadding = 40;
    double headerVerticalPadding = 24;
    double footerHorizontalPadding = 40;
    double footerVerticalPadding = 20;
    double logoSize = 140;
    bool showHeader = true;
    bool showFooter = true;
    bool showProgress = true;
    bool showNavigationButtons = true;
    bool showContext = true;
    bool showLogo = true;

    bool operator==(const MeetingPresentationTheme&) const = default;

    // The default design, with a new id each time.
    static MeetingPresentationTheme monochrome();
    static constexpr const char* systemFont = "System";

    // Every field brought into its range (names trimmed, layout words checked, asset names
    // checked); id and the show flags unchanged.
    MeetingPresentationTheme sanitized() const;
    // Sanitised, then a font family outside `fontNames` becomes "System".
    MeetingPresentationTheme sanitized(const QSet<QString>& fontNames) const;

    // Every key; the two image names only when present.
    QJsonObject toJson() const;
    // Every key optional (a missing or null key keeps the default; no id gives a new one); a key
    // of the wrong type, or a colour without its four numbers, reads as nothing. Not sanitised.
    static std::optional<MeetingPresentationTheme> fromJson(const QJsonValue& value);

    // Not empty, not "." or "..", no slash or backslash, ends in ".png" in any case.
    static bool isSafeAssetName(const QString& name);
};
