#include "platform/pdf/PdfText.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// How often a waiting reading looks at its stop flag.
constexpr qint64 stopCheckMilliseconds = 20;

// The frames of the reading program's output (see PdfTextReader.cpp), taken off the front of
// `buffer` as they arrive whole.
class Frames {
public:
    enum class Kind { incomplete, count, page, end, unreadable, garbled };
    struct Frame {
        Kind kind = Kind::incomplete;
        qint64 number = 0;    // pages of `count`, index of `page`
        qint64 bytes = 0;     // the length of a page's text, also while it is still arriving
        QByteArray text;
    };

    void append(const QByteArray& bytes) { m_buffer += bytes; }

    static Frame garbled()
    {
        Frame frame;
        frame.kind = Kind::garbled;
        return frame;
    }

    Frame next()
    {
        Frame frame;
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0)
            return m_buffer.size() > 64 ? garbled() : frame;
        const QList<QByteArray> fields = m_buffer.left(end).split(' ');
        bool ok = true;
        if (fields[0] == "E" && fields.size() == 1) {
            frame.kind = Kind::end;
        } else if (fields[0] == "U" && fields.size() == 1) {
            frame.kind = Kind::unreadable;
        } else if (fields[0] == "N" && fields.size() == 2) {
            frame.kind = Kind::count;
            frame.number = fields[1].toLongLong(&ok);
        } else if (fields[0] == "P" && fields.size() == 3) {
            bool sizeOk = false;
            frame.number = fields[1].toLongLong(&ok);
            frame.bytes = fields[2].toLongLong(&sizeOk);
            ok = ok && sizeOk && frame.bytes >= 0;
            if (ok && m_buffer.size() - (end + 1) < frame.bytes)
                return frame; // incomplete, with the size it announced
            if (ok) {
                frame.kind = Kind::page;
                frame.text = m_buffer.mid(end + 1, frame.bytes);
                m_buffer.remove(0, end + 1 + frame.bytes);
                return frame;
            }
        } else {
            ok = false;
        }
        if (!ok)
            return garbled();
        m_buffer.remove(0, end + 1);
        return frame;
    }

private:
    QByteArray m_buffer;
};

} // namespace

QString PdfText::readerProgram()
{
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/quillvoice/quillvoice-pdf-text");
    if (QFileInfo(beside).isExecutable())
        return QFileInfo(beside).absoluteFilePath();
    return QStringLiteral(QV_PDF_TEXT_READER_BUILT);
}

PdfText::Result PdfText::readPages(const QString& path, const Limits& limits, const std::atomic<bool>* stop)
{
    Result result;
    QProcess reader;
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    const auto fail = [&](Failure failure) {
        // The process goes at once, whatever it is in the middle of.
        reader.kill();
        reader.waitForFinished(-1);
        result.failedPage = int(result.pages.size());
        result.pages.clear();
        result.failure = failure;
        return result;
    };
    // The reading process ends with this one, also when this one is killed: the thread that
    // starts it waits for it to the end, so its parent is gone only when the program is.
    const pid_t parent = ::getpid();
    reader.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program may have died before the line above took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
    reader.start(readerProgram(), {path});
    if (!reader.waitForStarted(-1)) {
        qCWarning(lcPlatform).noquote() << "The PDF reading program could not be started:" << reader.errorString();
        result.failure = Failure::unreadable;
        return result;
    }

    QElapsedTimer documentClock, pageClock;
    documentClock.start();
    pageClock.start();
    Frames frames;
    qsizetype characters = 0;
    for (;;) {
        frames.append(reader.readAllStandardOutput());
        for (Frames::Frame frame = frames.next();; frame = frames.next()) {
            if (frame.kind == Frames::Kind::incomplete) {
                // A page too long to be within the limit is refused before it has all arrived:
                // UTF-8 takes at most three bytes for a UTF-16 code unit.
                if (frame.bytes > 3 * qint64(limits.pageCharacters))
                    return fail(Failure::pageText);
                break;
            }
            switch (frame.kind) {
            case Frames::Kind::incomplete:
            case Frames::Kind::count:
                continue;
            case Frames::Kind::end:
                reader.waitForFinished(-1);
                return result;
            case Frames::Kind::unreadable:
            case Frames::Kind::garbled:
                return fail(Failure::unreadable);
            case Frames::Kind::page:
                break;
            }
            if (frame.number != result.pages.size())
                return fail(Failure::unreadable);
            QString text = QString::fromUtf8(frame.text);
            characters += text.size();
            if (text.size() > limits.pageCharacters)
                return fail(Failure::pageText);
            if (characters > limits.documentCharacters)
                return fail(Failure::documentText);
            result.pages.append(Page{int(frame.number), std::move(text)});
            pageClock.restart();
        }
        if (stop && stop->load())
            return fail(Failure::stopped);
        const qint64 documentLeft = limits.documentTime.count() - documentClock.elapsed();
        const qint64 pageLeft = limits.pageTime.count() - pageClock.elapsed();
        if (documentLeft <= 0)
            return fail(Failure::documentTime);
        if (pageLeft <= 0)
            return fail(Failure::pageTime);
        if (reader.state() == QProcess::NotRunning) {
            // Everything it wrote has been taken; it ended without its closing frame.
            if (reader.bytesAvailable() == 0)
                return fail(Failure::unreadable);
            continue;
        }
        reader.waitForReadyRead(int(std::min({documentLeft, pageLeft, stopCheckMilliseconds})));
    }
}
