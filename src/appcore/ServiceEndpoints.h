#pragma once

#include <QUrl>

// The addresses of the maker's services. Each can be pointed elsewhere through the environment
// (a test server on 127.0.0.1, a staging host): QUILLVOICE_UPDATE_FEED_URL for the update feed,
// QUILLVOICE_API_BASE_URL for the base of the anonymous usage reports, QUILLVOICE_SPEECH_MODEL_URL
// for the download of the default speech model, QUILLVOICE_OPENAI_BASE_URL for the base of the
// chat model's requests.
class ServiceEndpoints {
public:
    static QUrl updateFeedUrl();
    static QUrl apiBaseUrl();
    // Where the default speech model is downloaded from: its published address unless the
    // environment names another.
    static QUrl speechModelUrl(const QUrl& published);
    // The base the chat model's requests go to: the given default unless the environment names
    // another.
    static QUrl openAIBaseUrl(const QUrl& fallback);
    // The maker's web site, named where the application sends people to download it again.
    static QString webSiteDomain();
};
