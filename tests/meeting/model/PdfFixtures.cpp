/*
 * Writes PDF files for the document tests and inspects processes through /proc. writeTextPdf and
 * writeImagePdf draw their pages with QPdfWriter at 72 dpi. writeLockedCopy runs the external qpdf
 * tool to encrypt a copy. writeSlowPdf assembles a PDF by hand, byte by byte, in which every page
 * shares one heavily compressed drawing stream. pdfReaders, isRunning and processorSeconds parse
 * /proc/<pid>/stat, so they depend on a Linux procfs.
 */
#include "PdfFixtures.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <zlib.h>

#include <stdexcept>

#include <unistd.h>

namespace pdffixtures {

void writeTextPdf(const QString& path, const QStringList& pageTexts)
{
    QPdfWriter writer(path);
    // At 72 dpi one device unit is one point, so the 40, 40, 500, 700 text rectangle below is
    // measured in points on the page.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    painter.setFont(font);
    for (qsizetype index = 0; index < pageTexts.size(); ++index) {
        // The writer already has an open page when painting starts, so a new page is added only
        // before each text after the first.
        if (index > 0)
            writer.newPage();
        // Skipping drawText for an empty text leaves that page blank.
        if (!pageTexts[index].isEmpty())
            painter.drawText(QRect(40, 40, 500, 700), Qt::TextWordWrap, pageTexts[index]);
    }
}

void writeImagePdf(const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    painter.drawImage(QPoint(50, 50), image);
}

bool writeLockedCopy(const QString& source, const QString& destination)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("user-secret"), QStringLiteral("owner-secret"),
                                        QStringLiteral("256"), QStringLiteral("--"), source, destination});
    // Answers true only if qpdf finished within 30 seconds, exited normally and returned 0. If
    // qpdf is missing or runs out of time, the result is false.
    return qpdf.waitForFinished(30000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

namespace {

// `drawingBytes` bytes of "0 0 m 9 9 l S" lines, deflated as a zlib stream.
QByteArray deflatedDrawing(qint64 drawingBytes)
{
    // Each input chunk is the 14-byte line repeated 4681 times, 65,534 bytes in all. The same
    // chunk is fed again and again, so memory stays small whatever drawingBytes is.
    const QByteArray line("0 0 m 9 9 l S\n");
    QByteArray chunk = line.repeated(65536 / line.size());
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("zlib");
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    // Each pass feeds min(left, chunk size) bytes, and the pass holding the final bytes uses
    // Z_FINISH and then leaves the loop. For 100,000 bytes, the first pass sends 65,534 with
    // Z_NO_FLUSH and the second sends 34,466 with Z_FINISH.
    for (qint64 left = drawingBytes; left > 0 || stream.avail_in > 0;) {
        const bool last = left <= chunk.size();
        stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_in = uInt(std::min<qint64>(left, chunk.size()));
        left -= stream.avail_in;
        // deflate is called again for as long as it fills the whole 64 KiB output buffer, because
        // a full buffer can mean more output is still pending.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer.constData(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&stream);
    return out;
}

} // namespace

void writeSlowPdf(const QString& path, int pages, qint64 drawingBytes)
{
    // Objects are numbered from 1 in the order object() is called, and offsets records each one's
    // byte position for the xref table. Pages therefore start at object 5, since the catalog, the
    // page tree and the two content streams take numbers 1 to 4.
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    for (int page = 0; page < pages; ++page)
        kids += QByteArray::number(5 + page) + " 0 R ";
    const QByteArray drawing = deflatedDrawing(drawingBytes);
    const QByteArray text("BT /F1 12 Tf 72 700 Td (Agenda) Tj ET");
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    object("<< /Length " + QByteArray::number(drawing.size()) + " /Filter /FlateDecode >>\nstream\n" + drawing + "\nendstream");
    object("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
    // Every page lists both shared content streams, objects 3 and 4, so each page carries the
    // whole drawing followed by the Agenda text.
    for (int page = 0; page < pages; ++page)
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [3 0 R 4 0 R] /Resources << /Font << /F1 << /Type /Font "
               "/Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
    const qsizetype table = pdf.size();
    // The xref table has one entry per object plus the free entry 0. Each offset is zero-padded to
    // ten digits to fit the fixed-width entries, and startxref points back at the table's own
    // offset.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table)
        + "\n%%EOF\n";
    QFile file(path);
    // A failed open or a short write both throw.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        throw std::runtime_error("the PDF could not be written");
}

int pdfReadersRunning()
{
    // Counts only readers whose parent is this test process.
    return int(pdfReaders(QCoreApplication::applicationPid()).size());
}

QList<qint64> pdfReaders(qint64 parent)
{
    QList<qint64> readers;
    const QString parentId = QString::number(parent);
    // Every directory in /proc is tried, and entries without a readable stat file are skipped.
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name is cut at 15 characters.
        const QString line = QString::fromUtf8(stat.readAll());
        // The name sits in parentheses and may itself contain spaces or ')', so the last ')' marks
        // its end. After it, field 0 is the state and field 1 is the parent id.
        const qsizetype close = line.lastIndexOf(QLatin1Char(')'));
        const QStringList after = line.mid(close + 2).split(QLatin1Char(' '));
        // A process counts as a reader when its parent matches and its name carries the reader
        // prefix; its id is taken from the directory name.
        if (close > 0 && after.size() > 1 && after[1] == parentId && line.contains(QLatin1String("(quillvoice-pdf-")))
            readers.append(process.toLongLong());
    }
    return readers;
}

bool isRunning(qint64 processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // The character two places after the last ')' is the state, and 'Z' marks a zombie, which
    // counts as ended. A missing stat file also answers false.
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

double processorSeconds(qint64 processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray line = stat.readAll();
    // After the name: state is field 3, user and system time fields 14 and 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Counting from the state, user and system time are entries 11 and 12 of this list, measured
    // in clock ticks. Dividing by _SC_CLK_TCK gives seconds, so 250 ticks at 100 per second is
    // 2.5. A list of fewer than 13 fields answers 0.
    if (fields.size() < 13)
        return 0.0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

} // namespace pdffixtures
