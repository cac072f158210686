#pragma once

#include <QMimeData>
#include <QPointer>

class QtPasteboard;

// Clipboard content that tells its pasteboard when someone reads it.
class ServedMimeData : public QMimeData {
    Q_OBJECT
public:
    explicit ServedMimeData(QtPasteboard* pasteboard);

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QPointer<QtPasteboard> m_pasteboard;
};
