#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// One posted notification: its name, an optional object and a small string-keyed user info.
struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};
