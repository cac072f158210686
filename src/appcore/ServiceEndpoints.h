#pragma once

#include <QUrl>

// The addresses of the maker's services. Each can be pointed elsewhere through the environment
// (a test server on 127.0.0.1, a staging host): QUILLVOICE_UPDATE_FEED_URL for the update feed,
// QUILLVOICE_API_BASE_URL for the base of the anonymous usage reports, QUILLVOICE_SPEECH_MODEL_URL
// for the download of the default speech model.
class ServiceEndpoints {
public:
    static QUrl updateFeedUrl();
    static QUrl apiBaseUrl();
    // Where the default speech model is downloaded from: its published address unless the
    // environment names another.
    static QUrl speechModelUrl(const QUrl& published);
    // The maker's web site, named where the application sends people to download it again.
    static QString webSiteDomain();
};
