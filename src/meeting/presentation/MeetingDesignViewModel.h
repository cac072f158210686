#pragma once

#include "meeting/presentation/MeetingPresentationTheme.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class MeetingPresentationThemeStore;

// What the design editor shows and does, over the one design store: the chosen saved design, the
// confirmation of the last New, Save theme or Load, the text of the last failed image choice and
// the choices of the Font picker. Every edit is one assignment of the store's current design,
// which the store brings into range and writes at once; the editor itself never touches a file.
//
// The view state lives as long as the editor and is stored nowhere.
class MeetingDesignViewModel : public QObject {
    Q_OBJECT
public:
    // Widths from which the design columns and the two saved-design rows stand side by side.
    static constexpr double columnsSideBySideWidth = 780;
    static constexpr double rowsSideBySideWidth = 1000;
    static bool columnsSideBySide(double availableWidth) { return availableWidth >= columnsSideBySideWidth; }
    static bool rowsSideBySide(double availableWidth) { return availableWidth >= rowsSideBySideWidth; }

    enum class Unit { percent, points };
    // The whole number nearest to the value (halves away from zero): "13%" for 0.125, "140 pt".
    static QString shownValue(double value, Unit unit);
    // "System", then the families in plain code-point order (case-sensitive, not by locale).
    static QStringList fontChoices(const QStringList& installedFamilies);

    // `installedFamilies`: the font families installed now; read each time the editor is built.
    MeetingDesignViewModel(MeetingPresentationThemeStore& store, const QStringList& installedFamilies, QObject* parent = nullptr);

    MeetingPresentationThemeStore& store() const { return m_store; }
    const MeetingPresentationTheme& current() const;
    const QList<MeetingPresentationTheme>& savedThemes() const;

    // The Font picker's entries: the families taken when the editor was built, and the current
    // font after them when it is not among them.
    QStringList fontEntries() const;

    const std::optional<QUuid>& selectedThemeID() const { return m_selectedThemeID; }
    // Only selects; nothing is loaded until loadSelected().
    void select(const std::optional<QUuid>& id);
    // The saved design with the selected id, if there is one.
    std::optional<MeetingPresentationTheme> selectedTheme() const;

    const std::optional<QString>& themeStatus() const { return m_themeStatus; }
    const std::optional<QString>& imageError() const { return m_imageError; }
    // The confirmation, hidden (not cleared) while the store reports an error.
    std::optional<QString> statusLine() const;
    // The failed image choice, else the store's message.
    std::optional<QString> errorLine() const;

    // One edit of the current design, written at once.
    void edit(const std::function<void(MeetingPresentationTheme&)>& change);
    void setName(const QString& name);

    // A fresh untitled design, written once; the selection is cleared.
    void newTheme();
    // Saves the current design under the name in the field; the selection follows its id.
    void saveTheme();
    // Makes the selected saved design current; the selection stays.
    void loadSelected();
    // Removes the selected saved design at once; the selection is cleared, the status kept.
    void deleteSelected();
    // The picture chosen in the open panel becomes the logo (switching the logo on) or the
    // background; a refusal is kept as the image error and changes nothing.
    void importImage(const QString& filePath, bool isLogo);
    // The logo is removed and switched off (two writes); the background is removed alone.
    void removeImage(bool isLogo);

signals:
    // The store or the editor's own state changed.
    void changed();

private:
    MeetingPresentationThemeStore& m_store;
    QStringList m_fontFamilies;
    std::optional<QUuid> m_selectedThemeID;
    std::optional<QString> m_imageError;
    std::optional<QString> m_themeStatus;
};
