// The sheet of a cited meeting document, offscreen, over a meeting folder with real PDF files.
#include "PdfFixtures.h"
#include "TestSupport.h"

#include "meeting/workspace/views/MeetingDocumentPreviewView.h"
#include "meeting/workspace/views/MeetingPdfPageView.h"
#include "platform/UrlOpener.h"
#include "ui/ThemePalette.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitPainter.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MeetingDocumentPreviewTest : public ::testing::Test {
protected:
    MeetingDocumentPreviewTest()
    {
        EXPECT_TRUE(QDir().mkpath(directory()));
        // Ten page texts, one per page; the tests rely on this count and expect pageCount() of 10
        // for document-A.pdf.
        QStringList texts;
        for (int page = 1; page <= 10; ++page)
            texts << QStringLiteral("Page %1 of the budget").arg(page);
        pdffixtures::writeTextPdf(folder.filePath(QStringLiteral("meeting/document-A.pdf")), texts);
        // The same kind of file outside the meeting folder, which the sheet must never open.
        pdffixtures::writeTextPdf(folder.filePath(QStringLiteral("outside.pdf")), texts);
    }

    // Every sheet is given this path as its meeting folder, so outside.pdf, one level up, lies
    // beyond it.
    QString directory() const { return folder.filePath(QStringLiteral("meeting")); }

    // A document of the meeting stored as `storedFileName`, with one entry per number.
    MeetingDocument document(const QString& storedFileName, const QList<int>& numbers)
    {
        MeetingDocument added;
        added.name = QStringLiteral("Budget");
        added.storedFileName = storedFileName;
        // Each entry's text names both its number and its 1-based position, so duplicates stay
        // apart: numbers {1, 2, 2} give "Section 1 (entry 1)", "Section 2 (entry 2)" and "Section
        // 2 (entry 3)".
        for (const int number : numbers)
            added.pages.append(MeetingDocumentPage{number, QStringLiteral("Section %1 (entry %2)").arg(number).arg(added.pages.size() + 1)});
        // The sheet reads the session's list, so a test that clears session.documents afterwards
        // leaves the returned copy as a document the sheet can no longer find.
        session.documents.append(added);
        return added;
    }

    // A nullopt page stands for a citation that names no page.
    static MeetingReference referenceTo(const MeetingDocument& document, std::optional<int> page)
    {
        MeetingReference reference;
        reference.documentID = document.id;
        reference.documentName = document.name;
        reference.page = page;
        return reference;
    }

    // The sheet as the workspace opens it: at the reference's page, or 1.
    std::unique_ptr<MeetingDocumentPreviewView> open(const MeetingReference& reference)
    {
        // value_or only replaces a missing page, so 0, -2 and 25 reach the sheet unchanged and are
        // clamped there, while a missing page starts at 1.
        auto sheet = std::make_unique<MeetingDocumentPreviewView>(reference, session, directory(), reference.page.value_or(1), opener);
        sheet->show();
        // Pending events are delivered so showing and layout have run before the test inspects the
        // sheet.
        testsupport::processEvents();
        return sheet;
    }

    testsupport::TempFolder folder;
    MeetingSession session = MeetingSession::newDraft();
    // Records the URLs it is handed instead of opening them; its result field sets what the open
    // reports back.
    RecordingUrlOpener opener;
};

// A page in range is shown and picked. No page shows and picks 1. Pages 0 and -2 show page 1, and
// 25 shows page 10, each with the picker's text left empty.
TEST_F(MeetingDocumentPreviewTest, APdfOpensAtTheCitedPageClampedToItsPages)
{
    const MeetingDocument pdf = document(QStringLiteral("document-A.pdf"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const struct {
        std::optional<int> page;
        int shown;
        QString picked;
    } cases[] = {
        {3, 3, QStringLiteral("3")}, {std::nullopt, 1, QStringLiteral("1")}, {0, 1, QString()}, {-2, 1, QString()}, {25, 10, QString()},
    };
    for (const auto& test : cases) {
        // Each failure is labelled with the case's page, or "no page".
        SCOPED_TRACE(test.page ? QString::number(*test.page).toStdString() : "no page");
        const auto sheet = open(referenceTo(pdf, test.page));
        MeetingPdfPageView* view = sheet->pdfView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->pageCount(), 10);
        EXPECT_EQ(view->currentPage(), test.shown);
        EXPECT_EQ(sheet->picker()->currentText(), test.picked);
        // The page in view is the one drawn.
        view->viewport()->grab();
        view->finishDrawing();
        EXPECT_TRUE(view->drawnPages().contains(test.shown - 1));
        EXPECT_TRUE(sheet->openOriginalButton()->isEnabled());
    }
}

TEST_F(MeetingDocumentPreviewTest, ThePickerMovesThePdfToThePageChosen)
{
    const auto sheet = open(referenceTo(document(QStringLiteral("document-A.pdf"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 3));
    // findText("7") picks the entry by its label, not its position; index 0 is the entry "1" and
    // moves the view back to page 1.
    sheet->picker()->setCurrentIndex(sheet->picker()->findText(QStringLiteral("7")));
    EXPECT_EQ(sheet->selectedPage(), 7);
    EXPECT_EQ(sheet->pdfView()->currentPage(), 7);
    sheet->picker()->setCurrentIndex(0);
    EXPECT_EQ(sheet->pdfView()->currentPage(), 1);
}

// The sheet is a window of its own; it takes the appearance of the window it covers, not the
// desktop's.
TEST_F(MeetingDocumentPreviewTest, TheSheetTakesTheAppearanceOfTheWindowItCovers)
{
    const MeetingDocument pdf = document(QStringLiteral("document-A.pdf"), {1, 2});
    // setPalette is application-wide, so the desktop palette is saved here and restored at the end
    // to keep it from leaking into later tests.
    const QPalette desktop = QApplication::palette();
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        // The application palette is set to the opposite appearance each time, so the sheet can
        // only match by following the window it is parented to.
        QApplication::setPalette(ThemePalette::make(appearance == Appearance::dark ? Appearance::light : Appearance::dark));
        QWidget window;
        KitAppearance::apply(&window, appearance);
        // With the window as parent, the expected Window colour is 18,18,18 in dark and
        // 250,250,250 in light.
        MeetingDocumentPreviewView sheet(referenceTo(pdf, 1), session, directory(), 1, opener, &window);
        EXPECT_EQ(KitPainter::appearance(&sheet), appearance);
        EXPECT_EQ(sheet.palette().color(QPalette::Window), appearance == Appearance::dark ? QColor(18, 18, 18) : QColor(250, 250, 250));
    }
    QApplication::setPalette(desktop);
}

TEST_F(MeetingDocumentPreviewTest, AnUpperCasePdfNameIsShownAsPdf)
{
    // SCAN.PDF is a copy of document-A.pdf under an upper-case name with no entries; it still
    // opens in the PDF view at page 4 and shows no text.
    ASSERT_TRUE(QFile::copy(QDir(directory()).filePath(QStringLiteral("document-A.pdf")), QDir(directory()).filePath(QStringLiteral("SCAN.PDF"))));
    const auto sheet = open(referenceTo(document(QStringLiteral("SCAN.PDF"), {}), 4));
    ASSERT_NE(sheet->pdfView(), nullptr);
    EXPECT_EQ(sheet->pdfView()->currentPage(), 4);
    EXPECT_TRUE(sheet->shownText().isEmpty());
}

TEST_F(MeetingDocumentPreviewTest, ATextDocumentShowsTheFirstEntryOfTheSection)
{
    // Expected whenever no entry has the cited number, including a document with no entries at
    // all.
    const QString notFound = QStringLiteral("This section could not be found.");
    const struct {
        QList<int> numbers;
        std::optional<int> page;
        QString shown;
        QString picked;
    } cases[] = {
        {{1, 2, 3, 4, 5}, 3, QStringLiteral("Section 3 (entry 3)"), QStringLiteral("3")},
        {{1, 2, 3, 4, 5}, std::nullopt, QStringLiteral("Section 1 (entry 1)"), QStringLiteral("1")},
        {{1, 2, 2}, 2, QStringLiteral("Section 2 (entry 2)"), QStringLiteral("2")},
        {{1, 2, 3}, 9, notFound, QString()},
        {{}, 1, notFound, QString()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.shown.toStdString());
        // Clearing first keeps each case's document the only one in the session.
        session.documents.clear();
        // The .md name gives a text view with no PDF view. The picker holds one item per entry,
        // duplicates included, and for {1, 2, 2} citing 2 shows the first match, "Section 2 (entry
        // 2)".
        const auto sheet = open(referenceTo(document(QStringLiteral("document-B.md"), test.numbers), test.page));
        EXPECT_EQ(sheet->pdfView(), nullptr);
        EXPECT_EQ(sheet->shownText(), test.shown);
        EXPECT_EQ(sheet->picker()->count(), test.numbers.size());
        EXPECT_EQ(sheet->picker()->currentText(), test.picked);
    }
}

TEST_F(MeetingDocumentPreviewTest, ChoosingASectionShowsItAtOnce)
{
    const auto sheet = open(referenceTo(document(QStringLiteral("document-B.txt"), {1, 2, 3, 4, 5}), 3));
    // The picker needs focus for the End key to reach it; End selects the last item, "5", and its
    // text shows without any further step.
    sheet->picker()->setFocus();
    QTest::keyClick(sheet->picker(), Qt::Key_End);
    EXPECT_EQ(sheet->picker()->currentText(), QStringLiteral("5"));
    EXPECT_EQ(sheet->selectedPage(), 5);
    EXPECT_EQ(sheet->shownText(), QStringLiteral("Section 5 (entry 5)"));
}

TEST_F(MeetingDocumentPreviewTest, ARemovedDocumentShowsThePlaceholderOnly)
{
    // Created and then removed from the session, so the reference names an id the session no
    // longer holds.
    const MeetingDocument removed = document(QStringLiteral("document-A.pdf"), {1, 2});
    session.documents.clear();
    const auto sheet = open(referenceTo(removed, 2));
    EXPECT_FALSE(sheet->documentFound());
    EXPECT_EQ(sheet->picker(), nullptr);
    EXPECT_EQ(sheet->openOriginalButton(), nullptr);
    EXPECT_EQ(sheet->pdfView(), nullptr);
    // No combo box of any kind is built, not only the named picker.
    EXPECT_EQ(sheet->findChild<QComboBox*>(), nullptr);
    auto* title = sheet->findChild<KitLabel*>(QStringLiteral("meeting.documentPreview.unavailableTitle"));
    auto* description = sheet->findChild<KitLabel*>(QStringLiteral("meeting.documentPreview.unavailableDescription"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Document unavailable"));
    EXPECT_EQ(description->text(), QStringLiteral("This document may have been removed from the meeting."));
    // Done still closes the sheet when only the placeholder shows.
    sheet->doneButton()->click();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(MeetingDocumentPreviewTest, EscapeClosesTheSheetLikeDone)
{
    const MeetingDocument text = document(QStringLiteral("document-B.txt"), {1});
    for (const bool escape : {true, false}) {
        const auto sheet = open(referenceTo(text, 1));
        // The spy must exist before the key or click, or the rejected signal would go uncounted;
        // either path must reject once and open nothing.
        QSignalSpy rejected(sheet.get(), &QDialog::rejected);
        if (escape)
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
        else
            sheet->doneButton()->click();
        EXPECT_FALSE(sheet->isVisible()) << escape;
        EXPECT_EQ(rejected.size(), 1) << escape;
        EXPECT_TRUE(opener.opened.isEmpty());
    }
}

TEST_F(MeetingDocumentPreviewTest, OpenOriginalHandsTheStoredCopyToTheDesktop)
{
    const auto sheet = open(referenceTo(document(QStringLiteral("document-A.pdf"), {1}), 1));
    // The opener reports failure, yet exactly one URL is handed over, the stored file's local path
    // in the meeting folder, and the sheet stays open.
    opener.result = false;
    sheet->openOriginalButton()->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(QDir(directory()).filePath(QStringLiteral("document-A.pdf"))));
    // A desktop that cannot open it changes nothing on the sheet.
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(MeetingDocumentPreviewTest, AStoredNameLeadingOutOfTheMeetingFolderIsNeverOpened)
{
    const QString outside = folder.filePath(QStringLiteral("outside.pdf"));
    // link.pdf sits inside the meeting folder but points at outside.pdf, so its name alone looks
    // local.
    ASSERT_TRUE(QFile::link(outside, QDir(directory()).filePath(QStringLiteral("link.pdf"))));
    // Three ways out of the folder: a parent-relative path, an absolute path and a link; each
    // leaves zero pages, current page 0 and Open Original disabled.
    for (const QString& name : {QStringLiteral("../outside.pdf"), outside, QStringLiteral("link.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        session.documents.clear();
        const auto sheet = open(referenceTo(document(name, {1, 2, 3}), 2));
        ASSERT_NE(sheet->pdfView(), nullptr);
        EXPECT_EQ(sheet->pdfView()->pageCount(), 0);
        EXPECT_EQ(sheet->pdfView()->currentPage(), 0);
        EXPECT_FALSE(sheet->openOriginalButton()->isEnabled());
        // A click on the disabled button must not reach the opener.
        sheet->openOriginalButton()->click();
        EXPECT_TRUE(opener.opened.isEmpty());
        // The stored text stays reachable through the picker.
        EXPECT_EQ(sheet->picker()->currentText(), QStringLiteral("2"));
    }
}

TEST_F(MeetingDocumentPreviewTest, ALockedOrUnreadablePdfLeavesTheViewEmpty)
{
    // The three failing inputs are a locked copy, a file with a PDF header and nothing valid after
    // it, and a name with no file behind it.
    ASSERT_TRUE(pdffixtures::writeLockedCopy(QDir(directory()).filePath(QStringLiteral("document-A.pdf")),
                                             QDir(directory()).filePath(QStringLiteral("locked.pdf"))));
    QFile fake(QDir(directory()).filePath(QStringLiteral("fake.pdf")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("%PDF-1.4 not really");
    fake.close();
    for (const QString& name : {QStringLiteral("locked.pdf"), QStringLiteral("fake.pdf"), QStringLiteral("missing.pdf")}) {
        SCOPED_TRACE(name.toStdString());
        session.documents.clear();
        const auto sheet = open(referenceTo(document(name, {1, 2}), 2));
        MeetingPdfPageView* view = sheet->pdfView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->pageCount(), 0);
        EXPECT_EQ(view->currentPage(), 0);
        // Picking an entry, grabbing the sheet and finishing drawing must all work on an empty
        // view, with no pages drawn.
        sheet->picker()->setCurrentIndex(0);
        EXPECT_FALSE(sheet->grab().isNull());
        view->finishDrawing();
        EXPECT_TRUE(view->drawnPages().isEmpty());
    }
}

} // namespace
