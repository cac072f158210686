#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// An AI mode: a named prompt that rewrites a dictated text. The user sees modes as styles.
struct Mode {
    QUuid id;
    QString name;
    // An empty prompt rewrites nothing.
    QString prompt;
    // Application names whose front window selects the mode.
    QStringList apps;
    // Address fragments that select the mode when a browser is in front.
    QStringList websites;
    // The phrase that, said at the start of a recording, selects the mode; none when absent.
    std::optional<QString> voiceTrigger;

    bool operator==(const Mode& other) const = default;

    // {"id", "name", "prompt", "apps", "websites"[, "voiceTrigger"]}; the id in upper case.
    QJsonObject toJson() const;
    // Every key but "voiceTrigger" is required; anything else is absent.
    static std::optional<Mode> fromJson(const QJsonObject& object);
    // A JSON array of modes; absent when the data or any element does not decode.
    static std::optional<QList<Mode>> listFromJson(const QByteArray& data);
};
