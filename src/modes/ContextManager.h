#pragma once

#include "modes/ModeContext.h"
#include "platform/FrontmostApplication.h"

#include <QFuture>
#include <QObject>
#include <QString>

class BrowserAddressReader;

// Which application is in front and, when it is a browser, which address its front tab shows:
// the two facts that choose an AI mode. Each query reads them anew and then publishes them in
// currentApp() and currentWebsite(), which the modes editor shows.
//
// Browsers are Firefox, Chromium, Google Chrome, Microsoft Edge and Brave, known by their desktop
// file's name or id or their window class. Their address is read through the accessibility bus;
// when it publishes none, the window title is searched for an address or a host name.
class ContextManager : public QObject {
    Q_OBJECT
public:
    ContextManager(const FrontmostApplication& front, BrowserAddressReader& browser, QObject* parent = nullptr);

    static ContextManager& shared();

    QString currentApp() const { return m_currentApp; }
    QString currentWebsite() const { return m_currentWebsite; }

    // The context of this moment. The window in front is read on the calling thread; a browser's
    // address on the accessibility thread, so the result arrives later. currentApp() and
    // currentWebsite() take the answer on this object's thread before the future finishes.
    QFuture<ModeContext> getCurrentContext();
    // The address shown by the browser `application` (empty when it is none of the browsers).
    QFuture<QString> getCurrentWebsite(const std::optional<FrontmostApplication::Identity>& application);
    void refreshContext();

    static bool isBrowser(const FrontmostApplication::Identity& application);
    // The host of an address with a scheme in the title, else its first word that ends in a dot
    // and two letters or more; empty when there is neither.
    static QString websiteFromTitle(const QString& title);

signals:
    void contextChanged();

private:
    void publish(const ModeContext& context);

    const FrontmostApplication& m_front;
    BrowserAddressReader& m_browser;
    QString m_currentApp;
    QString m_currentWebsite;
};
