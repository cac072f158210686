#pragma once

#include "meeting/presentation/MeetingPresentationTheme.h"
#include "platform/Clock.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// A refusal of the design store, with the text the user reads.
class PresentationStoreError : public std::runtime_error {
public:
    enum class Kind { unsupportedVersion, invalidState, invalidAsset, invalidImage, imageTooLarge };
    explicit PresentationStoreError(Kind kind);
    Kind kind() const { return m_kind; }
    static QString text(Kind kind);

private:
    Kind m_kind;
};

// The presentation designs of the whole application, independent of any meeting: the current
// design (which the presentation window draws and the design editor edits) and the saved ones,
// kept in <folder>/themes.json (0600) with imported images as PNG files in <folder>/assets (0600;
// folders 0700). Every change of the current design is brought into range and written at once.
//
// A themes.json that cannot be read is never overwritten: before the first write after such a
// load it is moved aside as themes.unreadable-<UTC>.json beside it, as the load message says.
//
// Main thread only; file work is done inside each call.
class MeetingPresentationThemeStore : public QObject {
    Q_OBJECT
public:
    // Image work the store cannot do with Qt Core: the size an image file declares in its
    // header (nothing when it is no readable image), and the file decoded and encoded as PNG.
    struct ImageCodec {
        std::function<std::optional<QSize>(QString)> readSize;
        std::function<std::optional<QByteArray>(QString)> encodePng;
    };

    static constexpr qint64 imageByteLimit = 20971520;
    static constexpr qint64 imagePixelLimit = 64000000;

    // `directory`: empty for ~/.quillvoice/presentation-design. `fontNames`: the installed font
    // families. Reads themes.json before it returns; never writes.
    MeetingPresentationThemeStore(const QString& directory, QSet<QString> fontNames, ImageCodec codec, Clock clock = systemClock(),
                                  QObject* parent = nullptr);

    static QString defaultDirectory();

    const MeetingPresentationTheme& current() const { return m_current; }
    // An edit of the current design: brought into range (the name keeps what is typed, cut to
    // 100 characters) and written.
    void setCurrent(const MeetingPresentationTheme& theme);
    const QList<MeetingPresentationTheme>& savedThemes() const { return m_savedThemes; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QString& directory() const { return m_directory; }
    const QSet<QString>& fontNames() const { return m_fontNames; }
    bool isBatching() const { return m_isBatching; }
    void setBatching(bool batching) { m_isBatching = batching; }

    // Writes themes.json from the current and saved designs.
    void save();
    void saveCurrentTheme(const QString& name);
    void loadTheme(const MeetingPresentationTheme& theme);
    void deleteTheme(const MeetingPresentationTheme& theme);
    void newTheme();
    // Stores the chosen image as a PNG in assets and makes it the current design's logo or
    // background. Throws PresentationStoreError or MeetingFileError; stores nothing then.
    void importImage(const QString& filePath, bool isLogo);
    // The stored image file of that name, when the name is safe and the file lies in assets.
    std::optional<QString> imagePath(const std::optional<QString>& fileName) const;

    QString themesFilePath() const;
    QString assetsDirectory() const;
    // Where an unreadable themes.json is kept; empty when the last load read it.
    const QString& unreadableCopyPath() const { return m_unreadableCopyPath; }

signals:
    void changed();

private:
    void load();
    void commitCurrent();
    void makeFolders() const;
    void setError(const std::optional<QString>& message);

    MeetingPresentationTheme m_current = MeetingPresentationTheme::monochrome();
    QList<MeetingPresentationTheme> m_savedThemes;
    std::optional<QString> m_errorMessage;
    QString m_directory;
    bool m_isBatching = true;
    QSet<QString> m_fontNames;
    ImageCodec m_codec;
    Clock m_clock;
    QString m_unreadableCopyPath;
    bool m_unreadableFileInPlace = false;
};
