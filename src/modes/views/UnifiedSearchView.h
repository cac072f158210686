#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class UnifiedSearchService;

// The application picker of the style editor: a search field over a drop-down of at most 12
// matching applications with their icons, and a loading line while a search runs. Choosing a row
// hands its name to `onAddApp` and clears the search. Applications only: nothing here offers a
// website.
class UnifiedSearchView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxRows = 12;

    UnifiedSearchView(UnifiedSearchService& service, std::function<void(const QString&)> onAddApp, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    // The drop-down (shown while wanted and the service holds results) and its row buttons.
    QScrollArea* dropDown() const { return m_dropDown; }
    QList<QAbstractButton*> rows() const { return m_rows; }
    QWidget* loadingLine() const { return m_loading; }
    bool isSearchShown() const { return m_showSearch; }
    // Empties the field and closes the drop-down.
    void clear();

private:
    void textEdited(const QString& text);
    void rebuildRows();
    void updateVisibility();
    void choose(const QString& name);

    UnifiedSearchService& m_service;
    std::function<void(const QString&)> m_onAddApp;
    QLineEdit* m_field;
    QScrollArea* m_dropDown;
    QWidget* m_rowsHolder;
    QVBoxLayout* m_rowsLayout;
    QList<QAbstractButton*> m_rows;
    QWidget* m_loading;
    bool m_showSearch = false;
};
