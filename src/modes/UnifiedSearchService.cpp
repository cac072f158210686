/*
 * Builds the picker's application results for a query and attaches icons the cache already holds.
 * It asks the icon service for missing icons of the first results only. The results are published
 * on the next turn of the event loop, and isLoading covers that gap.
 */
#include "modes/UnifiedSearchService.h"

#include "modes/AppDetectionService.h"
#include "modes/AppIconService.h"

UnifiedSearchService::UnifiedSearchService(const AppDetectionService& apps, AppIconService& icons, QObject* parent)
    : QObject(parent)
    , m_apps(apps)
    , m_icons(icons)
{
}

void UnifiedSearchService::search(const QString& query)
{
    // With minSearchLength at 1, only the empty query lands here; it clears the results
    // synchronously and leaves isLoading as it is.
    if (query.size() < minSearchLength) {
        m_searchResults.clear();
        emit searchResultsChanged();
        return;
    }
    setLoading(true);
    QList<SearchResult> results = appSearchResults(query);
    // The results are computed now but published through a queued call, so isLoading() stays true
    // until the event loop delivers them.
    QMetaObject::invokeMethod(
        this,
        [this, results = std::move(results)] {
            m_searchResults = results;
            emit searchResultsChanged();
            setLoading(false);
        },
        Qt::QueuedConnection);
}

QList<UnifiedSearchService::SearchResult> UnifiedSearchService::appSearchResults(const QString& query)
{
    QList<SearchResult> results;
    QStringList missing;
    for (const QString& name : m_apps.installedApplications(query)) {
        SearchResult result{QUuid::createUuid(), name, std::nullopt};
        const auto cached = m_icons.cache().constFind(name);
        if (cached != m_icons.cache().cend())
            result.icon = *cached;
        else if (results.size() < iconLookups)
            missing.append(name);
        results.append(result);
    }
    if (!missing.isEmpty())
        m_icons.resolveIcons(missing);
    return results;
}

void UnifiedSearchService::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

#include "moc_UnifiedSearchService.cpp"
