#pragma once

#include "platform/ClipboardSnapshot.h"

#include <QObject>
#include <QString>

#include <optional>

// The desktop's clipboard. Main thread only.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Grows by at least one with every change of the clipboard's content, by this process or any
    // other; equal counts mean nobody has written in between.
    virtual qint64 changeCount() = 0;
    // The plain text on the clipboard; nothing when it holds no text.
    virtual std::optional<QString> text() = 0;
    // Empties the clipboard and puts the text on it as its only content; true when written.
    // Another program may copy something right after: it then holds the clipboard, and the write
    // still counts as written.
    virtual bool setText(const QString& text) = 0;
    // Whether the clipboard still holds what this process last put on it (setText, restore):
    // nobody else has written to it since.
    virtual bool ownsContent() = 0;
    virtual void clearContents() = 0;
    // Puts the text on the primary selection, the one that X terminals paste with Shift+Insert
    // and the middle button; reads of it count as reads of this process's content.
    virtual bool setPrimaryText(const QString& text) = 0;
    // Every format the primary selection holds now.
    virtual ClipboardSnapshot primarySnapshot() = 0;
    // Puts a snapshot back as the primary selection's whole content.
    virtual void restorePrimary(const ClipboardSnapshot& snapshot) = 0;
    // changeCount() of the primary selection: equal counts mean nobody has selected anything in
    // between.
    virtual qint64 primaryChangeCount() = 0;

    // Every format the clipboard holds now.
    virtual ClipboardSnapshot snapshot() = 0;
    // Puts a snapshot back as the clipboard's whole content.
    virtual void restore(const ClipboardSnapshot& snapshot) = 0;

signals:
    // Another application has written to the clipboard.
    void changed();
    // Another application is reading content that this process put on the clipboard (a paste).
    // Sent while the content is handed over: a listener must not change the clipboard from it.
    void contentRead();
};
