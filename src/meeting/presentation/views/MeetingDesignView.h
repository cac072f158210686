#pragma once

#include "meeting/presentation/MeetingDesignViewModel.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class KitLabel;
class LoftPillButton;
class MeetingPresentationThemeStore;
class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QLineEdit;

// The presentation design editor of the Setup tab: the saved designs (new, save, load, delete),
// the colours, layout, typography, logo and background and the visibility switches of the
// current design, and a button that opens the presentation window. Every control writes its
// field at once through the shared design store; the presentation window follows the same store.
//
// Below 780 wide the design cards stack in one column, below 1000 the two saved-design rows
// stack; switching moves the controls without rebuilding them.
class MeetingDesignView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The picture chosen in the open panel with that title; nothing when cancelled.
        std::function<std::optional<QString>(QWidget*, const QString& title)> chooseImage;
        // The colour chosen in the colour picker (no opacity) from `initial`; nothing when
        // cancelled.
        std::function<std::optional<QColor>(QWidget*, const QColor& initial, const QString& title)> chooseColor;
        // The installed font families; the desktop's when empty.
        std::optional<QStringList> fontFamilies;
    };

    MeetingDesignView(double availableWidth, MeetingPresentationThemeStore& store, std::function<void()> onOpenPresentation,
                      Options options = {}, QWidget* parent = nullptr);

    MeetingDesignViewModel& model() const { return *m_model; }
    // The width the host gives the editor; re-arranges the rows and columns.
    void setAvailableWidth(double width);
    double availableWidth() const { return m_availableWidth; }
    bool columnsSideBySide() const { return m_columnsSideBySide; }
    bool rowsSideBySide() const { return m_rowsSideBySide; }

    // The colour a well shows for a stored colour: the stored components brought into range.
    static QColor shownColor(const PresentationColor& color);
    // A colour chosen in a well as a design colour (black when it has no RGB form).
    static PresentationColor storedColor(const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The wheel scrolls the Setup tab over a slider or picker unless that control has focus.
    void takeWheelOnlyWithFocus(QWidget* control);
    QWidget* buildHeader();
    QWidget* buildSavedCard();
    QWidget* buildColoursCard();
    QWidget* buildLayoutCard();
    QWidget* buildTypographyCard();
    QWidget* buildImagesCard();
    QWidget* buildVisibilityCard();
    QWidget* sliderBlock(const QString& label, const QString& name, double MeetingPresentationTheme::*field, double minimum, double maximum,
                         MeetingDesignViewModel::Unit unit, QWidget* parent);
    QWidget* colourWell(const QString& label, const QString& name, PresentationColor MeetingPresentationTheme::*field, QWidget* parent);
    QWidget* imageRow(bool isLogo, QWidget* parent);
    void chooseImage(bool isLogo);
    QPixmap thumbnail(const std::optional<QString>& fileName);
    void refresh();
    void refreshSavedThemes();
    void refreshFonts();

    MeetingDesignViewModel* m_model;
    std::function<void()> m_onOpenPresentation;
    Options m_options;
    double m_availableWidth = 0;
    bool m_columnsSideBySide = true;
    bool m_rowsSideBySide = true;

    QBoxLayout* m_rows = nullptr;
    QBoxLayout* m_columns = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_saved = nullptr;
    QList<std::pair<QUuid, QString>> m_shownSaved;
    QAbstractButton* m_load = nullptr;
    QAbstractButton* m_delete = nullptr;
    QWidget* m_statusRow = nullptr;
    KitLabel* m_status = nullptr;
    QWidget* m_errorRow = nullptr;
    KitLabel* m_error = nullptr;
    QComboBox* m_font = nullptr;
    QStringList m_shownFonts;
    // Each control's update from the current design.
    QList<std::function<void(const MeetingPresentationTheme&)>> m_refreshers;
    // Thumbnails by stored file name; an asset file never changes under its name.
    QHash<QString, QPixmap> m_thumbnails;
};
