#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>

// One release offered by the update feed.
struct AppcastItem {
    QString title;
    // The version the comparison uses (the machine version), and the one shown to people.
    QString version;
    QString displayVersion;
    // Where the user downloads the release: the item's web page, else the file itself. Always an
    // http or https address.
    QUrl downloadPage;
    QDateTime publishedAt;
};

Q_DECLARE_METATYPE(AppcastItem)
