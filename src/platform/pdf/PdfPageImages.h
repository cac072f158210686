#pragma once

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <memory>

// A PDF file's pages drawn as images, for a page viewer.
class PdfPageImages {
public:
    ~PdfPageImages();
    PdfPageImages(const PdfPageImages&) = delete;
    PdfPageImages& operator=(const PdfPageImages&) = delete;

    // Absent when the file cannot be opened as a PDF or is locked with a password.
    static std::unique_ptr<PdfPageImages> open(const QString& path);

    int pageCount() const { return static_cast<int>(m_sizes.size()); }
    // The page's size in points (1/72 inch), read when the file was opened; empty out of range.
    QSizeF pageSize(int index) const;
    // The page drawn `width` pixels wide on white; a null image out of range or when the page
    // cannot be drawn. Calls may come from one thread after another, never from two at once.
    QImage render(int index, int width) const;

private:
    struct Document;
    PdfPageImages(std::unique_ptr<Document> document, QList<QSizeF> sizes);

    std::unique_ptr<Document> m_document;
    QList<QSizeF> m_sizes;
};
