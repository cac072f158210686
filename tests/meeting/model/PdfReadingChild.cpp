// Reads the text of one PDF without limits and prints "done" when the reading has ended; the
// document test kills it with SIGKILL while its reading process is busy with a page.
//   pdf_reading_child <file>
#include "platform/pdf/PdfText.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const PdfText::Limits unlimited{std::chrono::hours(24), std::chrono::hours(24), 100000000, 100000000};
    PdfText::readPages(QString::fromLocal8Bit(argv[1]), unlimited);
    std::puts("done");
    return 0;
}
