#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Everything the clipboard held at one moment, format by format (MIME type and bytes): plain and
// rich text, images, file lists and any other format the owner offered.
struct ClipboardSnapshot {
    struct Item {
        QString format;
        QByteArray data;
        friend bool operator==(const Item&, const Item&) = default;
    };
    QList<Item> items;

    bool isEmpty() const { return items.isEmpty(); }
    bool hasFormat(const QString& format) const;
    QByteArray data(const QString& format) const;
    // The plain text, when the clipboard held one.
    std::optional<QString> text() const;

    friend bool operator==(const ClipboardSnapshot&, const ClipboardSnapshot&) = default;
};
