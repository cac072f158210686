#include "PdfFixtures.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

namespace pdffixtures {

void writeTextPdf(const QString& path, const QStringList& pageTexts)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    painter.setFont(font);
    for (qsizetype index = 0; index < pageTexts.size(); ++index) {
        if (index > 0)
            writer.newPage();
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
    return qpdf.waitForFinished(30000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

} // namespace pdffixtures
