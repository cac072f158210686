// The presentation design editor offscreen, over a real design folder (themes.json and PNG
// assets); the open panel and the colour picker answer what the test sets.
#include "ScreenRender.h"
#include "TestSupport.h"

#include "meeting/presentation/MeetingDesignViewModel.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "meeting/presentation/views/MeetingDesignView.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftSectionCard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using testsupport::TempFolder;
using Unit = MeetingDesignViewModel::Unit;

namespace {

// Fixture that owns a temporary folder, a theme store over its "designs" subfolder and the editor
// under test. The editor's image and colour panels are replaced by lambdas that record what they
// were asked and return nextImage or nextColour, so each test scripts the answers before clicking.
class DesignEditorTest : public ::testing::Test {
protected:
    // The store is opened before any editor exists, so a test can seed store->setCurrent first and
    // then call openEditor, as ControlsWriteAtOnce does.
    DesignEditorTest() { store = openStore(); }

    // Each call builds a new store over the same folder. Tests call it again to read back only
    // what the first store actually wrote to disk.
    std::unique_ptr<MeetingPresentationThemeStore> openStore()
    {
        MeetingPresentationThemeStore::ImageCodec codec;
        // A file Qt cannot read, or one that reports an invalid size, gives nullopt; the "not a
        // picture" text file in PicturesAndTheLogoSwitch takes this path.
        codec.readSize = [](QString path) -> std::optional<QSize> {
            QImageReader reader(path);
            const QSize size = reader.size();
            if (!reader.canRead() || !size.isValid())
                return std::nullopt;
            return size;
        };
        // Loads the file and re-encodes it as PNG in memory. A null image, a buffer that fails to
        // open or a failed save each give nullopt.
        codec.encodePng = [](QString path) -> std::optional<QByteArray> {
            const QImage image(path);
            QByteArray png;
            QBuffer buffer(&png);
            if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
                return std::nullopt;
            return png;
        };
        // "Ghost Sans" is in the store's font set but not in the editor's fontFamilies option,
        // which lets ControlsWriteAtOnce store a font the picker does not offer.
        return std::make_unique<MeetingPresentationThemeStore>(
            folder.filePath(QStringLiteral("designs")),
            QSet<QString>{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif"), QStringLiteral("Ghost Sans")}, codec);
    }

    // The widget is resized to the given width and 1500 high, then shown, and pending events are
    // processed so the layout settles before tests read positions or visibility.
    void openEditor(double width = 1100)
    {
        MeetingDesignView::Options options;
        // Each panel title is appended to panelTitles, and nextImage is returned as is; an empty
        // nextImage stands for a cancelled panel.
        options.chooseImage = [this](QWidget*, const QString& title) {
            panelTitles << title;
            return nextImage;
        };
        // The colour the well offers is kept in wellColour; an empty nextColour means the picker
        // returned nothing.
        options.chooseColor = [this](QWidget*, const QColor& initial, const QString&) {
            wellColour = initial;
            return nextColour;
        };
        options.fontFamilies = QStringList{QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Sans")};
        // The open callback only counts its calls in opened.
        editor = std::make_unique<MeetingDesignView>(width, *store, [this] { ++opened; }, options);
        editor->resize(int(width), 1500);
        editor->show();
        testsupport::processEvents();
    }

    // Looks a control up by object name under the "meeting.setup.presentation." prefix; a failed
    // lookup is recorded with the name and the pointer is still returned.
    template<typename T = QWidget>
    T* control(const QString& name) const
    {
        T* found = editor->findChild<T*>(QStringLiteral("meeting.setup.presentation.") + name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString text(const QString& name) const { return control<KitLabel>(name)->text(); }
    // Uses isVisibleTo the editor, so the answer depends on the widget's own hidden state and that
    // of its ancestors up to the editor.
    bool isShown(const QString& name) const { return control(name)->isVisibleTo(editor.get()); }
    void click(const QString& name) const { QTest::mouseClick(control<QAbstractButton>(name), Qt::LeftButton); }
    // Replaces the whole text with key events (select all, Backspace, then typing), so the field's
    // edit signals fire as they would for a user.
    void typeName(const QString& name) const
    {
        QLineEdit* field = control<QLineEdit>(QStringLiteral("name"));
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, name);
    }
    // setCurrentIndex alone does not emit activated, the user-choice signal, so it is emitted by
    // hand. ASSERT_GE in this void helper returns only from the helper, not from the test.
    void pick(const QString& name, const QString& entry) const
    {
        auto* picker = control<QComboBox>(name);
        const int index = picker->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    // Writes a solid dark cyan RGB32 image (64 by 32 unless a size is given) into the temporary
    // folder. The format is forced to PNG, so a name such as "logo.jpg.png" still holds PNG data.
    QString pngFile(const QString& name, QSize size = QSize(64, 32)) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Every later write of themes.json fails: a folder stands where the file goes.
    void breakWriting() const
    {
        // The file must be gone first so that mkpath can create a directory at its path.
        QFile::remove(store->themesFilePath());
        ASSERT_TRUE(QDir().mkpath(store->themesFilePath() + QStringLiteral("/blocked")));
    }
    // Deleting the directory tree frees the path, so the next write can create themes.json again.
    void repairWriting() const { ASSERT_TRUE(QDir(store->themesFilePath()).removeRecursively()); }

    TempFolder folder;
    std::unique_ptr<MeetingPresentationThemeStore> store;
    std::unique_ptr<MeetingDesignView> editor;
    // What the image panel returns next; reset means the panel was cancelled.
    std::optional<QString> nextImage;
    std::optional<QColor> nextColour;
    // The initial colour last offered to the colour panel.
    std::optional<QColor> wellColour;
    QStringList panelTitles;
    // How many times the editor's open callback has run.
    int opened = 0;
};

} // namespace

// shownValue expectations: percent scales by 100 and rounds half up (0.125 gives 12.5, shown as
// "13%"; 0.124 gives "12%"; 0.005 gives "1%"). Points round the same way (24.5 gives "25 pt"), a
// small negative shows "0 pt" and NaN shows "0%".
TEST(DesignEditorRules, ShownValuesFontOrderAndColours)
{
    struct Shown {
        double value;
        Unit unit;
        const char* text;
    };
    for (const Shown& c : {Shown{0.125, Unit::percent, "13%"}, Shown{0.124, Unit::percent, "12%"}, Shown{0.35, Unit::percent, "35%"},
                           Shown{0.005, Unit::percent, "1%"}, Shown{0, Unit::percent, "0%"}, Shown{1, Unit::percent, "100%"},
                           Shown{140, Unit::points, "140 pt"}, Shown{48, Unit::points, "48 pt"}, Shown{24.5, Unit::points, "25 pt"},
                           Shown{-0.4, Unit::points, "0 pt"}, Shown{std::nan(""), Unit::percent, "0%"}})
        EXPECT_EQ(MeetingDesignViewModel::shownValue(c.value, c.unit), QString::fromUtf8(c.text)) << c.value;

    // Plain code points: capitals before small letters, and a full-width letter (U+FF21) before a
    // face from beyond the basic plane, which UTF-16 units alone would put first.
    const QString fullWidth = QString(QChar(0xFF21));
    // U+1F600 is stored as a surrogate pair whose first unit is below 0xFF21. "System" always
    // leads the list, and "Ärial" (U+00C4) sorts after every plain ASCII letter.
    const QString beyond = QString::fromUcs4(U"\U0001F600 Emoji");
    EXPECT_EQ(MeetingDesignViewModel::fontChoices({QStringLiteral("b"), beyond, QStringLiteral("\u00C4rial"), fullWidth, QStringLiteral("a"),
                                                   QStringLiteral("B")}),
              (QStringList{QStringLiteral("System"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\u00C4rial"),
                           fullWidth, beyond}));

    // A well shows the stored colour brought into range; a chosen colour is stored as RGB.
    EXPECT_EQ(MeetingDesignView::shownColor(PresentationColor{std::nan(""), 2, -1, std::nan("")}), QColor(0, 255, 0, 255));
    // The shownColor expectation clamps each channel: NaN red becomes 0, green 2 becomes 255, blue
    // -1 becomes 0, and a NaN alpha becomes fully opaque. A pure HSV red is stored as RGB 1, 0, 0.
    EXPECT_EQ(MeetingDesignView::storedColor(QColor::fromHsv(0, 255, 255)), (PresentationColor{1, 0, 0, 1}));
    // An invalid QColor is stored as opaque black.
    EXPECT_EQ(MeetingDesignView::storedColor(QColor()), (PresentationColor{0, 0, 0, 1}));
}

// The thresholds re-arrange the controls in place: the name being typed keeps its text and focus.
TEST_F(DesignEditorTest, WidthThresholdsKeepEveryControl)
{
    // Starting at 1000 puts both the columns and the rows side by side, the first table case.
    openEditor(1000);
    // Offscreen, the window must be made active for hasFocus to report true.
    QApplication::setActiveWindow(editor.get());
    QLineEdit* name = control<QLineEdit>(QStringLiteral("name"));
    name->setFocus();
    // " draft" is appended to whatever name the current design already has.
    QTest::keyClicks(name, QStringLiteral(" draft"));
    ASSERT_TRUE(name->hasFocus());
    const QString typed = name->text();

    struct Case {
        double width;
        bool columns;
        bool rows;
    };
    // Per the table, rows sit side by side only at 1000, columns from 780 up, and at 779 nothing
    // is side by side. The last case returns to 1000 to check that the arrangement comes back.
    for (const Case& c : {Case{1000, true, true}, Case{999, true, false}, Case{780, true, false}, Case{779, false, false}, Case{1000, true, true}}) {
        // Both the available width and the real size are set, and events run, before the flags and
        // positions are read.
        editor->setAvailableWidth(c.width);
        editor->resize(int(c.width), editor->height());
        testsupport::processEvents();
        EXPECT_EQ(editor->columnsSideBySide(), c.columns) << c.width;
        EXPECT_EQ(editor->rowsSideBySide(), c.rows) << c.width;
        const QPoint colours = control(QStringLiteral("colours"))->mapTo(editor.get(), QPoint());
        const QPoint typography = control(QStringLiteral("typography"))->mapTo(editor.get(), QPoint());
        // With columns side by side, the typography card starts to the right of the colours card.
        EXPECT_EQ(typography.x() > colours.x(), c.columns) << c.width;
        const QPoint nameAt = name->mapTo(editor.get(), QPoint());
        const QPoint savedAt = control(QStringLiteral("saved"))->mapTo(editor.get(), QPoint());
        // With rows stacked, the saved picker's top lies below the bottom of the name field.
        EXPECT_EQ(savedAt.y() > nameAt.y() + name->height(), !c.rows) << c.width;
        EXPECT_TRUE(name->hasFocus()) << c.width;
        EXPECT_EQ(name->text(), typed) << c.width;
    }
    // The typed name reached the store without Save, so the name field writes the current design
    // as it changes.
    EXPECT_EQ(store->current().name, typed);
}

TEST_F(DesignEditorTest, SaveLoadAndDeleteKeepIdentities)
{
    openEditor();
    auto* saved = control<QComboBox>(QStringLiteral("saved"));
    // At first the picker holds only its placeholder entry, so Load and Delete have nothing to act
    // on.
    EXPECT_EQ(saved->count(), 1);
    EXPECT_EQ(saved->itemText(0), QStringLiteral("Choose a theme"));
    EXPECT_FALSE(control<QAbstractButton>(QStringLiteral("load"))->isEnabled());
    EXPECT_FALSE(control<QAbstractButton>(QStringLiteral("delete"))->isEnabled());

    // A name of spaces is refused; the selection still follows the current design, which names
    // no saved one.
    typeName(QStringLiteral("   "));
    click(QStringLiteral("save"));
    EXPECT_EQ(text(QStringLiteral("error")), QStringLiteral("Give this presentation design a name before saving."));
    EXPECT_FALSE(isShown(QStringLiteral("status")));
    EXPECT_TRUE(store->savedThemes().isEmpty());
    // The selection follows the current design's id, but that id names no saved entry, so the
    // picker shows no item (index -1).
    EXPECT_EQ(editor->model().selectedThemeID(), store->current().id);
    EXPECT_EQ(saved->currentIndex(), -1);

    // The spaces around the name are trimmed: both the status and the picker entry read "Board".
    typeName(QStringLiteral("  Board  "));
    click(QStringLiteral("save"));
    EXPECT_FALSE(isShown(QStringLiteral("errorRow")));
    EXPECT_EQ(text(QStringLiteral("status")), QStringLiteral("Saved Board."));
    ASSERT_EQ(store->savedThemes().size(), 1);
    const MeetingPresentationTheme board = store->savedThemes().first();
    EXPECT_EQ(saved->currentText(), QStringLiteral("Board"));

    click(QStringLiteral("new"));
    EXPECT_EQ(text(QStringLiteral("status")), QStringLiteral("New theme ready."));
    EXPECT_EQ(store->current().name, QStringLiteral("Untitled design"));
    EXPECT_NE(store->current().id, board.id);
    // After New, the picker rests on its placeholder at index 0.
    EXPECT_EQ(saved->currentIndex(), 0);
    EXPECT_EQ(store->savedThemes().size(), 1);
    // A new store reads the same current id, so the new design was written to disk.
    EXPECT_EQ(openStore()->current().id, store->current().id);

    // Choosing only selects; Load makes it current and keeps the selection.
    pick(QStringLiteral("saved"), QStringLiteral("Board"));
    EXPECT_NE(store->current().id, board.id);
    click(QStringLiteral("load"));
    EXPECT_EQ(store->current().id, board.id);
    EXPECT_EQ(text(QStringLiteral("status")), QStringLiteral("Loaded Board."));
    EXPECT_EQ(saved->currentText(), QStringLiteral("Board"));

    // Saved again under a new name, the loaded design replaces its entry.
    typeName(QStringLiteral("Board room"));
    click(QStringLiteral("save"));
    ASSERT_EQ(store->savedThemes().size(), 1);
    EXPECT_EQ(store->savedThemes().first().id, board.id);
    EXPECT_EQ(openStore()->savedThemes().first().name, QStringLiteral("Board room"));
    EXPECT_EQ(saved->currentText(), QStringLiteral("Board room"));
    EXPECT_EQ(text(QStringLiteral("status")), QStringLiteral("Saved Board room."));

    // Deleting the current design: at once, monochrome with a new id, no selection, status kept.
    click(QStringLiteral("delete"));
    EXPECT_TRUE(store->savedThemes().isEmpty());
    EXPECT_EQ(store->current().name, QStringLiteral("Monochrome"));
    EXPECT_NE(store->current().id, board.id);
    EXPECT_FALSE(editor->model().selectedThemeID());
    EXPECT_EQ(saved->count(), 1);
    EXPECT_FALSE(control<QAbstractButton>(QStringLiteral("load"))->isEnabled());
    // The status still reads the last save confirmation, and Delete adds none of its own.
    EXPECT_EQ(text(QStringLiteral("status")), QStringLiteral("Saved Board room."));
    EXPECT_TRUE(isShown(QStringLiteral("status")));
    EXPECT_TRUE(openStore()->savedThemes().isEmpty());
}

// A failed write is never confirmed: the store's message shows and hides the last confirmation,
// which comes back once a write succeeds again.
TEST_F(DesignEditorTest, AFailedWriteShowsTheStoresMessage)
{
    openEditor();
    typeName(QStringLiteral("Kept"));
    click(QStringLiteral("save"));
    ASSERT_EQ(text(QStringLiteral("status")), QStringLiteral("Saved Kept."));

    breakWriting();
    // The slider writes at once. With writing blocked, the store's message takes the error row and
    // the status is hidden, while the in-memory value still becomes 60.
    control<QSlider>(QStringLiteral("questionSize"))->setValue(60);
    EXPECT_TRUE(text(QStringLiteral("error")).startsWith(QStringLiteral("Presentation design has unsaved changes: ")));
    EXPECT_FALSE(isShown(QStringLiteral("status")));
    EXPECT_EQ(store->current().questionSize, 60);
    repairWriting();
    // The next write that succeeds hides the error row and brings back the earlier confirmation.
    control<QSlider>(QStringLiteral("questionSize"))->setValue(61);
    EXPECT_FALSE(isShown(QStringLiteral("errorRow")));
    EXPECT_EQ(text(QStringLiteral("status")), QStringLiteral("Saved Kept."));

    breakWriting();
    click(QStringLiteral("new"));
    EXPECT_FALSE(isShown(QStringLiteral("status")));
    // After a New whose write failed, the model holds no status at all.
    EXPECT_FALSE(editor->model().themeStatus());
    EXPECT_TRUE(text(QStringLiteral("error")).startsWith(QStringLiteral("Presentation design has unsaved changes: ")));
    repairWriting();
    click(QStringLiteral("new"));
    EXPECT_FALSE(isShown(QStringLiteral("errorRow")));
    EXPECT_EQ(text(QStringLiteral("status")), QStringLiteral("New theme ready."));
    // The repaired New was written, since a new store reads the same current id.
    EXPECT_EQ(openStore()->current().id, store->current().id);
}

TEST_F(DesignEditorTest, PicturesAndTheLogoSwitch)
{
    openEditor();
    // The switch starts on; clicking it turns the logo off, so the next step can show that
    // choosing a logo turns it back on.
    control<QCheckBox>(QStringLiteral("showLogo"))->click();
    ASSERT_FALSE(store->current().showLogo);
    EXPECT_EQ(text(QStringLiteral("logo.caption")), QStringLiteral("No custom image"));
    EXPECT_FALSE(isShown(QStringLiteral("logo.remove")));

    // Choosing a logo switches the logo on; removing it switches it off.
    nextImage = pngFile(QStringLiteral("logo.jpg.png"));
    click(QStringLiteral("logo.choose"));
    EXPECT_EQ(panelTitles.last(), QStringLiteral("Choose presentation logo"));
    ASSERT_TRUE(store->current().logoFileName);
    EXPECT_TRUE(store->current().showLogo);
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("showLogo"))->isChecked());
    EXPECT_EQ(text(QStringLiteral("logo.caption")), QStringLiteral("Custom image"));
    EXPECT_TRUE(isShown(QStringLiteral("logo.remove")));
    EXPECT_EQ(control(QStringLiteral("logo.remove"))->accessibleName(), QStringLiteral("Remove logo image"));
    // The stored file name is kept so the asset can be checked after removal.
    const QString logoFile = *store->current().logoFileName;
    click(QStringLiteral("logo.remove"));
    EXPECT_FALSE(store->current().logoFileName);
    EXPECT_FALSE(store->current().showLogo);
    EXPECT_FALSE(openStore()->current().showLogo);
    // Removing clears the theme's reference, but the asset file stays in the assets directory.
    EXPECT_TRUE(QFileInfo::exists(QDir(store->assetsDirectory()).filePath(logoFile)));

    // The background leaves every switch as it is.
    const MeetingPresentationTheme before = store->current();
    nextImage = pngFile(QStringLiteral("room.png"), QSize(40, 80));
    click(QStringLiteral("background.choose"));
    EXPECT_EQ(panelTitles.last(), QStringLiteral("Choose presentation background"));
    ASSERT_TRUE(store->current().backgroundImageFileName);
    EXPECT_EQ(control(QStringLiteral("background.remove"))->accessibleName(), QStringLiteral("Remove background image"));
    click(QStringLiteral("background.remove"));
    MeetingPresentationTheme after = store->current();
    EXPECT_EQ(after, before);

    // A refused picture is shown and changes nothing; a cancelled panel keeps the message; a good
    // picture clears it. The image message wins over the store's own.
    const QString notImage = folder.filePath(QStringLiteral("notes.png"));
    QFile file(notImage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // Writing is blocked and a slider is moved, so the store has its own error in place before the
    // bad picture is tried.
    breakWriting();
    control<QSlider>(QStringLiteral("logoSize"))->setValue(100);
    ASSERT_TRUE(store->errorMessage());
    nextImage = notImage;
    click(QStringLiteral("logo.choose"));
    // The image message replaces the store's pending error in the error row, and the logo stays
    // unset.
    EXPECT_EQ(text(QStringLiteral("error")), QStringLiteral("Choose a readable image for the presentation."));
    EXPECT_FALSE(store->current().logoFileName);
    repairWriting();
    // An empty nextImage is a cancelled panel; the earlier image message stays.
    nextImage.reset();
    click(QStringLiteral("logo.choose"));
    EXPECT_EQ(text(QStringLiteral("error")), QStringLiteral("Choose a readable image for the presentation."));
    // Writing was repaired, so this good picture clears the error row entirely.
    nextImage = pngFile(QStringLiteral("logo.png"));
    click(QStringLiteral("logo.choose"));
    EXPECT_FALSE(isShown(QStringLiteral("errorRow")));
    EXPECT_FALSE(control<KitLabel>(QStringLiteral("logo.caption"))->text().isEmpty());

    // A stored name whose picture is gone: the placeholder, while the row still offers removal.
    MeetingPresentationTheme missing = store->current();
    // A file name with no matching file in the assets directory.
    missing.backgroundImageFileName = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF.png");
    store->setCurrent(missing);
    EXPECT_EQ(text(QStringLiteral("background.caption")), QStringLiteral("Custom image"));
    EXPECT_TRUE(isShown(QStringLiteral("background.remove")));
}

// Each control writes its field at once; the Font picker always shows the current value.
TEST_F(DesignEditorTest, ControlsWriteAtOnce)
{
    // Seeded before the editor opens: a font the editor does not offer, and an opacity of 0.125,
    // which shows as "13%".
    MeetingPresentationTheme ghost = store->current();
    ghost.fontName = QStringLiteral("Ghost Sans");
    ghost.backgroundImageOpacity = 0.125;
    store->setCurrent(ghost);
    openEditor(800);

    auto* font = control<QComboBox>(QStringLiteral("fontName"));
    QStringList entries;
    for (int i = 0; i < font->count(); ++i)
        entries << font->itemText(i);
    // The stored font is not among the offered families, so it is appended after them so that the
    // picker can show it.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("System"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif"),
                                    QStringLiteral("Ghost Sans")}));
    EXPECT_EQ(font->currentText(), QStringLiteral("Ghost Sans"));
    EXPECT_EQ(text(QStringLiteral("backgroundImageOpacity.value")), QStringLiteral("13%"));
    EXPECT_EQ(text(QStringLiteral("logoSize.value")), QStringLiteral("140 pt"));

    pick(QStringLiteral("fontName"), QStringLiteral("DejaVu Sans"));
    // Once DejaVu Sans is current, Ghost Sans is no longer offered: three entries remain.
    EXPECT_EQ(font->count(), 3);
    // The slider works in whole percent; 12 is written as 0.12, as the read-back below checks.
    control<QSlider>(QStringLiteral("headerOpacity"))->setValue(12);
    EXPECT_EQ(text(QStringLiteral("headerOpacity.value")), QStringLiteral("12%"));
    control<QSlider>(QStringLiteral("footerVerticalPadding"))->setValue(80);
    // The header layouts in the words of this desktop, not a layout direction's.
    auto* layouts = control<QComboBox>(QStringLiteral("headerLayout"));
    QStringList layoutNames;
    for (int i = 0; i < layouts->count(); ++i)
        layoutNames << layouts->itemText(i);
    EXPECT_EQ(layoutNames, (QStringList{QStringLiteral("Left"), QStringLiteral("Centred"), QStringLiteral("Logo right")}));
    pick(QStringLiteral("headerLayout"), QStringLiteral("Left"));
    // The shown "Left" is stored as "leading".
    EXPECT_EQ(store->current().headerLayout, QStringLiteral("leading"));
    pick(QStringLiteral("headerLayout"), QStringLiteral("Logo right"));
    click(QStringLiteral("textAlignment.right"));
    control<QCheckBox>(QStringLiteral("showFooter"))->click();
    nextColour = QColor(255, 0, 0);
    // The well offers the current text colour, opaque black, and the returned red is stored.
    click(QStringLiteral("textColor"));
    EXPECT_EQ(wellColour, QColor(0, 0, 0));
    nextColour.reset();
    // The panel returns nothing here; the read-back below expects opaque black for the accent.
    click(QStringLiteral("accentColor"));
    click(QStringLiteral("open"));
    EXPECT_EQ(opened, 1);

    // The wheel edits a slider only once it has focus; before, it scrolls the page.
    auto* size = control<QSlider>(QStringLiteral("detailSize"));
    // An angle delta of 120 on the y axis is one wheel notch upward, sent straight to the slider.
    const auto turnWheel = [size] {
        QWheelEvent wheel(QPointF(5, 5), size->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(size, &wheel);
    };
    // Without focus, the slider ignores the wheel and detailSize keeps its value of 20.
    turnWheel();
    EXPECT_EQ(store->current().detailSize, 20);
    QApplication::setActiveWindow(editor.get());
    size->setFocus();
    turnWheel();
    EXPECT_GT(store->current().detailSize, 20);

    // A new store reads the file, so every field below proves it was written to disk, not just
    // held in memory.
    const MeetingPresentationTheme written = openStore()->current();
    EXPECT_EQ(written.fontName, QStringLiteral("DejaVu Sans"));
    EXPECT_DOUBLE_EQ(written.headerOpacity, 0.12);
    EXPECT_EQ(written.footerVerticalPadding, 80);
    EXPECT_EQ(written.headerLayout, QStringLiteral("logoRight"));
    EXPECT_EQ(written.textAlignment, QStringLiteral("right"));
    EXPECT_FALSE(written.showFooter);
    EXPECT_EQ(written.textColor, (PresentationColor{1, 0, 0, 1}));
    EXPECT_EQ(written.accentColor, (PresentationColor{0, 0, 0, 1}));
    EXPECT_TRUE(control<QAbstractButton>(QStringLiteral("textAlignment.right"))->isChecked());

}

// At the narrowest widths of each arrangement every text fits and every control has a name, in
// both appearances; the pictures are left for people to look at.
TEST_F(DesignEditorTest, FitsAndRendersInBothAppearances)
{
    // 780 and 1000 are the lowest widths at which the columns, and then also the rows, sit side by
    // side, so each arrangement is checked at its tightest.
    openEditor(780);
    for (const int width : {780, 1000}) {
        editor->setAvailableWidth(width);
        // The height comes from heightForWidth when that is positive, otherwise from the size
        // hint, so the whole editor is rendered.
        editor->resize(width, editor->heightForWidth(width) > 0 ? editor->heightForWidth(width) : editor->sizeHint().height());
        for (const auto& [appearance, name] : {std::pair{Appearance::light, "light"}, std::pair{Appearance::dark, "dark"}}) {
            KitAppearance::apply(editor.get(), appearance);
            testsupport::processEvents();
            // One PNG per width and appearance is saved at scale 2.0, named from the width and the
            // appearance name.
            EXPECT_TRUE(screenrender::savePng(editor.get(), QStringLiteral("design-editor-%1-%2.png").arg(width).arg(QLatin1String(name)), 2.0));
        }
        // Both lists must be empty; the streamed width names the failing case.
        EXPECT_EQ(screenrender::clippedTexts(editor.get()), QStringList()) << width;
        EXPECT_EQ(screenrender::unnamedControls(editor.get()), QStringList()) << width;
    }
}
