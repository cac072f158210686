#pragma once

#include "appcore/AppcastItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The update feed: an RSS document whose items describe releases. Each item carries its version
// as a `version` element or as a `version` attribute of its `enclosure` (in the feed's own
// namespace; only local names are read), optionally a `shortVersionString` for display, a `link`
// to the release's web page, the enclosure's `url` and a `pubDate`. An enclosure whose `os`
// attribute names another system than Linux is not for this application.
class AppcastFeed {
public:
    // The usable items, in document order. Items without a version or without an http(s)
    // address to download from are skipped. Absent (with `error` set) when the document is not
    // well-formed XML or holds no RSS channel.
    static std::optional<QList<AppcastItem>> parse(const QByteArray& document, QString* error = nullptr);

    // The newest item whose version is newer than `currentVersion`; absent when there is none.
    static std::optional<AppcastItem> newestUpdate(const QList<AppcastItem>& items, const QString& currentVersion);
};
