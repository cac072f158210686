#pragma once

#include "storage/ColorValue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One colour a tag can take in the tag editor: the stored colour name, its label and its colour.
struct TagColorChoice {
    QString name;
    QString label;
    ColorValue color;
};

// A user tag for notes and tasks: a name with a symbol and a colour name.
struct Tag {
    QUuid id;
    QString name;
    QString icon;
    QString color;
    QDateTime createdAt;
    QDateTime updatedAt;

    friend bool operator==(const Tag& a, const Tag& b)
    {
        return a.id == b.id && a.name == b.name && a.icon == b.icon && a.color == b.color
            && a.createdAt == b.createdAt && a.updatedAt == b.updatedAt;
    }
    friend bool operator!=(const Tag& a, const Tag& b) { return !(a == b); }

    // The colour the tag is drawn in: the hex colour of a known colour name (exact, case-sensitive
    // match), else the accent colour ("accent" and every unknown name).
    ColorValue displayColor() const;

    // The five default tags (General, Idea, Prompt, Bug, Research), made afresh on every call with
    // new ids and `now` as both dates.
    static QList<Tag> defaultTags(const QDateTime& now = QDateTime::currentDateTime());
    // The nine colour choices of the tag editor, accent first.
    static const QList<TagColorChoice>& availableColors();
    // The twenty symbol names offered for tags.
    static const QStringList& availableIcons();

    // Keys "id", "name", "icon", "color", "createdAt", "updatedAt"; dates as ISO 8601 with
    // milliseconds. Decoding requires every key.
    QJsonObject toJson() const;
    static std::optional<Tag> fromJson(const QJsonObject& object);
};
