#pragma once

#include <QList>
#include <QUrl>

// Opens a web address, a mailto: address or a local file with the desktop's default application
// for it. Main thread only.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the desktop has nothing that opens it.
    virtual bool open(const QUrl& url) = 0;
};

// Test double: remembers every address and answers `result`.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return result;
    }
    QList<QUrl> opened;
    bool result = true;
};
