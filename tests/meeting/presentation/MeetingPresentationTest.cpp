/*
 * Tests MeetingPresentationThemeStore, which keeps the current and saved presentation designs in
 * themes.json and their images in the same folder, and it tests MeetingPresentationSlide. The
 * fixture opens stores over a temporary folder with one installed font, a fake image codec whose
 * reported size and PNG output the test controls, and a manual clock. Reopening a store reads back
 * what an earlier one wrote. The tests cover defaults and writing on the first change, sanitising
 * of read values, how unreadable or special entries are kept aside rather than read through, saved
 * design naming and deletion, image import limits, and the slide's dots, counter, question and
 * logo.
 */
#include "TestSupport.h"

#include "meeting/model/MeetingFileError.h"
#include "meeting/model/MeetingFiles.h"
#include "meeting/presentation/MeetingPresentationSlide.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

#include <sys/stat.h>

using testsupport::TempFolder;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as no bytes.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Builds the bytes of a themes file from a version, the current design and the saved designs;
// version 2 stands for a version the store does not read.
QByteArray state(const QJsonObject& current, const QJsonArray& saved = {}, int version = 1)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("current"), current}, {QStringLiteral("savedThemes"), saved}})
        .toJson();
}

class PresentationStoreTest : public ::testing::Test {
protected:
    // Each call makes a new store over the same folder, so a later open() checks what an earlier
    // store wrote. The codec lambdas read headerSize and png when they are called, so a test can
    // change these between imports.
    std::unique_ptr<MeetingPresentationThemeStore> open()
    {
        MeetingPresentationThemeStore::ImageCodec codec;
        codec.readSize = [this](QString) { return headerSize; };
        codec.encodePng = [this](QString) { return png; };
        return std::make_unique<MeetingPresentationThemeStore>(folder.path(), QSet<QString>{QStringLiteral("DejaVu Sans")}, codec, clock.clock());
    }
    QString themesFile() const { return folder.filePath(QStringLiteral("themes.json")); }

    TempFolder folder;
    testsupport::ManualClock clock;
    // This is the size the fake codec reports for any image; an empty value stands for an image
    // whose size cannot be read.
    std::optional<QSize> headerSize = QSize(10, 10);
    // These are the bytes the fake codec returns as the encoded PNG, and importImage stores them.
    std::optional<QByteArray> png = QByteArray("\x89PNG image");
};

} // namespace

TEST_F(PresentationStoreTest, StartsWithTheDefaultDesignAndWritesAtTheFirstChange)
{
    auto store = open();
    // Opening a fresh folder shows the default design and creates no file until something changes.
    EXPECT_EQ(store->current().name, QStringLiteral("Monochrome"));
    EXPECT_TRUE(store->savedThemes().isEmpty());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_FALSE(QFileInfo::exists(themesFile()));

    MeetingPresentationTheme edited = store->current();
    edited.questionSize = 60;
    store->setCurrent(edited);
    // The mask 0x0077 selects the group and other permission bits, and the written file must grant
    // none of them.
    EXPECT_EQ(QFileInfo(themesFile()).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(open()->current(), store->current());
}

// Each design of a file is brought into range as it is read.
TEST_F(PresentationStoreTest, ReadingSanitisesEveryDesign)
{
    struct Case {
        const char* key;
        QJsonValue value;
        std::function<bool(const MeetingPresentationTheme&)> expected;
    };
    // questionSize 200 is clamped to 96, detailSize 5 is raised to 10 and padding −4 becomes 8. An
    // unknown layout or alignment falls back to leading or left. A logo must be a plain .png name,
    // with the extension's case ignored. An unknown font becomes System, spaces around a font name
    // are trimmed, and names are cut to 100 characters. A blank name becomes Untitled design, and
    // colour channels are clamped to 0..1.
    const QList<Case> cases{
        {"questionSize", 200, [](const auto& t) { return t.questionSize == 96; }},
        {"detailSize", 5, [](const auto& t) { return t.detailSize == 10; }},
        {"headerLayout", QStringLiteral("Centered"), [](const auto& t) { return t.headerLayout == QLatin1String("leading"); }},
        {"headerLayout", QStringLiteral("logoRight"), [](const auto& t) { return t.headerLayout == QLatin1String("logoRight"); }},
        {"textAlignment", QStringLiteral("justified"), [](const auto& t) { return t.textAlignment == QLatin1String("left"); }},
        {"logoFileName", QStringLiteral("../logo.png"), [](const auto& t) { return !t.logoFileName; }},
        {"logoFileName", QStringLiteral("logo.jpg"), [](const auto& t) { return !t.logoFileName; }},
        {"logoFileName", QStringLiteral("a/b.png"), [](const auto& t) { return !t.logoFileName; }},
        {"logoFileName", QStringLiteral("LOGO.PNG"), [](const auto& t) { return t.logoFileName == QStringLiteral("LOGO.PNG"); }},
        {"fontName", QStringLiteral("Not Installed Sans"), [](const auto& t) { return t.fontName == QLatin1String("System"); }},
        {"fontName", QStringLiteral("  DejaVu Sans "), [](const auto& t) { return t.fontName == QLatin1String("DejaVu Sans"); }},
        {"name", QString(120, QLatin1Char('n')), [](const auto& t) { return t.name.size() == 100; }},
        {"name", QStringLiteral("   "), [](const auto& t) { return t.name == QLatin1String("Untitled design"); }},
        {"contentPadding", -4, [](const auto& t) { return t.contentPadding == 8; }},
        {"accentColor", QJsonObject{{"red", 2}, {"green", -1}, {"blue", 0.5}, {"alpha", 3}},
         [](const auto& t) { return t.accentColor == PresentationColor{1, 0, 0.5, 1}; }},
    };
    for (const Case& c : cases) {
        // Each file holds a current design with a single key; the missing keys do not make the
        // file unreadable, as errorMessage stays empty.
        writeFile(themesFile(), state(QJsonObject{{QLatin1String(c.key), c.value}}));
        auto store = open();
        EXPECT_FALSE(store->errorMessage()) << c.key;
        EXPECT_TRUE(c.expected(store->current())) << c.key << " " << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
    }
    // Values that JSON cannot carry are brought into range too.
    MeetingPresentationTheme theme;
    // NaN and infinity cannot come from a JSON file, so sanitized() is called directly; both
    // values become 1.
    theme.headerOpacity = std::nan("");
    theme.textColor.alpha = INFINITY;
    EXPECT_EQ(theme.sanitized().headerOpacity, 1);
    EXPECT_EQ(theme.sanitized().textColor.alpha, 1);
}

// A file that cannot be read is never overwritten: the message says where it is kept, and the
// first write moves it there.
TEST_F(PresentationStoreTest, AnUnreadableFileIsKeptAsideBeforeTheFirstWrite)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString reason;
    };
    // A colour without alpha makes the whole state invalid, as does a saved id used twice.
    QJsonObject colourWithoutAlpha{{"backgroundColor", QJsonObject{{"red", 1}, {"green", 1}, {"blue", 1}}}};
    const QJsonObject first{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}};
    const QList<Case> cases{
        {"newer version", state({}, {}, 2), PresentationStoreError::text(PresentationStoreError::Kind::unsupportedVersion)},
        {"shared ids", state({}, QJsonArray{first, first}), PresentationStoreError::text(PresentationStoreError::Kind::invalidState)},
        {"colour without alpha", state(colourWithoutAlpha), PresentationStoreError::text(PresentationStoreError::Kind::invalidState)},
        {"wrong type", state(QJsonObject{{"showLogo", "yes"}}), PresentationStoreError::text(PresentationStoreError::Kind::invalidState)},
        {"not JSON", QByteArray("{"), PresentationStoreError::text(PresentationStoreError::Kind::invalidState)},
    };
    for (const Case& c : cases) {
        // Themes files left by the previous case, including the copy kept aside, are removed so
        // each case starts alone.
        for (const QString& name : QDir(folder.path()).entryList({QStringLiteral("themes*.json")}))
            QFile::remove(folder.filePath(name));
        writeFile(themesFile(), c.bytes);
        auto store = open();
        ASSERT_TRUE(store->errorMessage()) << c.name;
        EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Presentation designs could not be loaded: ") + c.reason)) << c.name;
        EXPECT_TRUE(store->errorMessage()->contains(store->unreadableCopyPath())) << c.name;
        EXPECT_EQ(store->current().name, QStringLiteral("Monochrome"));
        // Opening leaves the unreadable file untouched, byte for byte.
        EXPECT_EQ(readFile(themesFile()), c.bytes) << c.name;

        // The first change moves the unreadable bytes to unreadableCopyPath, clears the message
        // and writes the new state, which a reopened store then reads.
        store->newTheme();
        EXPECT_FALSE(store->errorMessage()) << c.name;
        EXPECT_EQ(readFile(store->unreadableCopyPath()), c.bytes) << c.name;
        EXPECT_TRUE(open()->current().name == QStringLiteral("Untitled design")) << c.name;
    }
}

// A link, FIFO, device, folder or oversized file in the designs' place is never waited on or read
// through, and what a link leads to stays as it was: the store starts with the default design,
// and its first write keeps the unreadable entry aside as for any unreadable file.
TEST_F(PresentationStoreTest, LinksAndSpecialFilesAreNeitherReadNorWrittenThrough)
{
    struct Case {
        const char* name;
        std::function<bool(const QString& elsewhere)> make;
        bool keptAside;
    };
    const QList<Case> cases{
        {"designs linked to a file elsewhere", [&](const QString& elsewhere) { return QFile::link(elsewhere + QStringLiteral("/themes.json"), themesFile()); }, true},
        {"designs linked to /dev/zero", [&](const QString&) { return QFile::link(QStringLiteral("/dev/zero"), themesFile()); }, true},
        {"designs are a FIFO", [&](const QString&) { return ::mkfifo(QFile::encodeName(themesFile()).constData(), 0600) == 0; }, true},
        {"designs are a folder", [&](const QString&) { return QDir().mkdir(themesFile()); }, true},
        {"designs are larger than any design file", [&](const QString&) {
             QFile file(themesFile());
             return file.open(QIODevice::WriteOnly) && file.resize(meetingfiles::smallFileByteLimit + 1);
         }, true},
        {"images linked to a folder elsewhere", [&](const QString& elsewhere) {
             return QDir(folder.filePath(QStringLiteral("assets"))).removeRecursively() && QFile::link(elsewhere, folder.filePath(QStringLiteral("assets")));
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder is removed so the previous case's link, FIFO or folder cannot remain;
        // mkpath for assets below recreates it.
        QDir(folder.path()).removeRecursively();
        TempFolder outside;
        MeetingPresentationTheme elsewhereDesign = MeetingPresentationTheme::monochrome();
        elsewhereDesign.name = QStringLiteral("Elsewhere");
        // A valid design named Elsewhere sits outside the store's folder. Reading through a link
        // would load it instead of Monochrome, and its bytes must still be unchanged at the end of
        // the case.
        writeFile(outside.filePath(QStringLiteral("themes.json")), state(elsewhereDesign.toJson()));
        const QByteArray outsideBytes = readFile(outside.filePath(QStringLiteral("themes.json")));
        QDir().mkpath(folder.filePath(QStringLiteral("assets")));
        ASSERT_TRUE(c.make(outside.path()));

        auto store = open();
        ASSERT_TRUE(store->errorMessage());
        EXPECT_TRUE(store->errorMessage()->startsWith(QStringLiteral("Presentation designs could not be loaded: ")));
        EXPECT_EQ(store->current().name, QStringLiteral("Monochrome"));
        store->newTheme();
        // For themes.json, the entry is replaced by a regular file and the old entry survives at
        // unreadableCopyPath. When assets is a link, importing an image must throw rather than
        // write through it.
        if (c.keptAside) {
            EXPECT_FALSE(store->errorMessage());
            EXPECT_EQ(PrivateFiles::entryAt(themesFile()), PrivateFiles::Entry::file);
            EXPECT_NE(PrivateFiles::entryAt(store->unreadableCopyPath()), PrivateFiles::Entry::absent);
            EXPECT_EQ(open()->current().name, QStringLiteral("Untitled design"));
        } else {
            EXPECT_THROW(store->importImage(outside.filePath(QStringLiteral("themes.json")), true), PresentationStoreError);
        }
        // The outside folder still holds only its themes file, with the same bytes, so nothing was
        // created or changed through a link.
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("themes.json")});
        EXPECT_EQ(readFile(outside.filePath(QStringLiteral("themes.json"))), outsideBytes);
    }
}

TEST_F(PresentationStoreTest, SavedDesignsAreNamedLoadedAndDeleted)
{
    auto store = open();
    // A blank name is refused with a message. Saving "Board" and then "Board room" leaves one
    // saved design under the second name, so a repeat save updates the design rather than adding
    // another.
    store->saveCurrentTheme(QStringLiteral("  "));
    EXPECT_EQ(store->errorMessage(), QStringLiteral("Give this presentation design a name before saving."));
    store->saveCurrentTheme(QStringLiteral("Board"));
    store->saveCurrentTheme(QStringLiteral("Board room"));
    ASSERT_EQ(store->savedThemes().size(), 1);
    EXPECT_EQ(store->savedThemes().first().name, QStringLiteral("Board room"));
    const MeetingPresentationTheme boardRoom = store->savedThemes().first();

    // newTheme starts a separate design, so saving it adds a second entry.
    store->newTheme();
    store->saveCurrentTheme(QStringLiteral("Workshop"));
    ASSERT_EQ(store->savedThemes().size(), 2);
    // Deleting a saved design that is not current leaves the current one alone. Deleting the
    // current design falls back to Monochrome with an id different from the deleted one, and the
    // file afterwards holds no saved designs.
    store->deleteTheme(boardRoom);
    EXPECT_EQ(store->current().name, QStringLiteral("Workshop"));
    store->deleteTheme(store->current());
    EXPECT_EQ(store->current().name, QStringLiteral("Monochrome"));
    EXPECT_NE(store->current().id, boardRoom.id);
    EXPECT_TRUE(open()->savedThemes().isEmpty());
}

TEST_F(PresentationStoreTest, ImagesAreCheckedBeforeTheyAreDecoded)
{
    auto store = open();
    const QString image = folder.filePath(QStringLiteral("picture.jpg"));
    writeFile(image, QByteArray("jpeg bytes"));
    using Kind = PresentationStoreError::Kind;
    struct Case {
        QSize size;
        std::optional<Kind> refusal;
    };
    // 8000 × 8000 passes, while 8001 pixels wide and a zero width are both refused as
    // imageTooLarge. Only the first import succeeds.
    for (const Case& c : {Case{QSize(8000, 8000), std::nullopt}, Case{QSize(8001, 8000), Kind::imageTooLarge}, Case{QSize(0, 5), Kind::imageTooLarge}}) {
        headerSize = c.size;
        std::optional<Kind> refused;
        try {
            store->importImage(image, true);
        } catch (const PresentationStoreError& error) {
            refused = error.kind();
        }
        EXPECT_EQ(refused, c.refusal) << c.size.width();
    }
    ASSERT_TRUE(store->current().logoFileName);
    // The import gave the current design a logo whose stored file holds the codec's PNG bytes.
    // imagePath refuses a name that climbs out of the folder.
    const std::optional<QString> stored = store->imagePath(store->current().logoFileName);
    ASSERT_TRUE(stored);
    EXPECT_EQ(readFile(*stored), *png);
    EXPECT_FALSE(store->imagePath(QStringLiteral("../themes.json")));

    // The file's size is checked first: 20 MB pass, one byte more does not.
    const QString big = folder.filePath(QStringLiteral("big.png"));
    headerSize = QSize(10, 10);
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // imageByteLimit is measured in bytes, and a file of exactly that size is accepted.
    ASSERT_TRUE(file.resize(MeetingPresentationThemeStore::imageByteLimit));
    file.close();
    EXPECT_NO_THROW(store->importImage(big, false));
    ASSERT_TRUE(QFile(big).resize(MeetingPresentationThemeStore::imageByteLimit + 1));
    EXPECT_THROW(store->importImage(big, false), PresentationStoreError);
    // An image whose size the codec cannot read is refused, and a missing file raises
    // MeetingFileError instead.
    headerSize.reset();
    EXPECT_THROW(store->importImage(image, false), PresentationStoreError);
    EXPECT_THROW(store->importImage(folder.filePath(QStringLiteral("missing.png")), false), MeetingFileError);
}

TEST(PresentationSlide, DotWindowAndCounter)
{
    struct Case {
        int total;
        int current;
        MeetingPresentationSlide::DotRange range;
    };
    // These cases show a window of at most 24 dots: current 15 gives 4 to 28, current 20 gives 6
    // to 30 because the window stops at the total, and current 0 gives 0 to 24. With 5 or 0 points
    // every dot is shown.
    for (const Case& c : {Case{30, 20, {6, 30}}, Case{30, 0, {0, 24}}, Case{30, 15, {4, 28}}, Case{5, 2, {0, 5}}, Case{0, 0, {0, 0}}})
        EXPECT_EQ(MeetingPresentationSlide::dotRange(c.total, c.current), c.range) << c.total << "/" << c.current;

    MeetingSession session = MeetingSession::newDraft();
    const auto noImage = [](const std::optional<QString>&) { return std::optional<QString>(); };
    MeetingPresentationSlide empty = MeetingPresentationSlide::make(session, MeetingPresentationTheme(), noImage, QString());
    // With no topics the counter reads 0 / 0 and the question falls back to a fixed sentence.
    EXPECT_EQ(empty.counterText(), QStringLiteral("0 / 0"));
    EXPECT_EQ(empty.question, QString::fromUtf8("Discover what\u2019s possible."));

    for (int i = 0; i < 5; ++i) {
        MeetingTopic topic;
        topic.title = QStringLiteral("Point %1").arg(i + 1);
        session.topics.append(topic);
    }
    // Without currentTopicID the first point is current, which gives 1 / 5.
    EXPECT_EQ(MeetingPresentationSlide::make(session, MeetingPresentationTheme(), noImage, QString()).counterText(), QStringLiteral("1 / 5"));
    session.currentTopicID = session.topics[2].id;
    // Setting notes does not change the question; with no question given, the title is shown
    // instead.
    session.topics[2].notes = QStringLiteral("private");
    const MeetingPresentationSlide third = MeetingPresentationSlide::make(session, MeetingPresentationTheme(), noImage, QString());
    EXPECT_EQ(third.counterText(), QStringLiteral("3 / 5"));
    EXPECT_EQ(third.question, QStringLiteral("Point 3")); // no question: the title stands in

    // The meeting's own logo stands in for a design without one, unless its name leaves the folder.
    TempFolder folder;
    writeFile(folder.filePath(QStringLiteral("logo-A.png")), QByteArray("png"));
    // The meeting's logo is shown only when its name resolves to a file inside the given folder;
    // "../logo-A.png" and ".." are refused.
    for (const auto& [name, shown] : QList<std::pair<QString, bool>>{{QStringLiteral("logo-A.png"), true}, {QStringLiteral("../logo-A.png"), false},
                                                                      {QStringLiteral(".."), false}}) {
        session.logoFileName = name;
        EXPECT_EQ(MeetingPresentationSlide::make(session, MeetingPresentationTheme(), noImage, folder.path()).logoPath.has_value(), shown)
            << name.toStdString();
    }
    MeetingPresentationTheme hidden;
    hidden.showLogo = false;
    session.logoFileName = QStringLiteral("logo-A.png");
    // showLogo set to false hides the logo even when the meeting's own logo name is valid.
    EXPECT_FALSE(MeetingPresentationSlide::make(session, hidden, noImage, folder.path()).logoPath);
}
