#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class AppDetectionService;
class AppIconService;

// The application search of the modes editor's picker: installed and common applications whose
// name contains the typed text, each with its icon when one is known.
class UnifiedSearchService : public QObject {
    Q_OBJECT
public:
    struct SearchResult {
        // New for every result; results are equal when their names are.
        QUuid id;
        QString name;
        // The icon's image file, when the icon cache holds one.
        std::optional<QString> icon;

        bool operator==(const SearchResult& other) const { return name == other.name; }
    };

    UnifiedSearchService(const AppDetectionService& apps, AppIconService& icons, QObject* parent = nullptr);

    static UnifiedSearchService& shared();

    const QList<SearchResult>& searchResults() const { return m_searchResults; }
    bool isLoading() const { return m_isLoading; }
    // Not used by any operation.
    bool showAllApps() const { return m_showAllApps; }
    // How many results, from the first, have their missing icon looked up: the picker shows no
    // more, and a lookup searches the icon themes, too slow to run for hundreds of names at each
    // keystroke.
    static constexpr qsizetype iconLookups = 12;
    // The shortest query, in characters, that searches.
    static constexpr int minSearchLength = 1;

    // An empty query empties the results at once; any other sets isLoading() and publishes its
    // results when the event loop next runs, in the order the searches were started.
    void search(const QString& query);
    // Starts the icon lookup of the names whose icon is not known yet.
    QList<SearchResult> appSearchResults(const QString& query);

signals:
    void searchResultsChanged();
    void isLoadingChanged();

private:
    void setLoading(bool loading);

    const AppDetectionService& m_apps;
    AppIconService& m_icons;
    QList<SearchResult> m_searchResults;
    bool m_isLoading = false;
    bool m_showAllApps = false;
};

inline size_t qHash(const UnifiedSearchService::SearchResult& result, size_t seed = 0)
{
    return qHash(result.name, seed);
}
