#pragma once

#include <QObject>
#include <QString>

// The three texts the tag editor works on: the name as typed, the symbol name and the colour
// name. The tag sheet owns one and hands it to the editor and the pickers, which read and write
// it; nothing here touches the store.
class TagDraft : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString color READ color WRITE setColor NOTIFY colorChanged)
public:
    static constexpr const char* startIcon = "tag";
    static constexpr const char* startColor = "accent";

    explicit TagDraft(QObject* parent = nullptr);

    QString name() const { return m_name; }
    QString icon() const { return m_icon; }
    QString color() const { return m_color; }
    void setName(const QString& name);
    void setIcon(const QString& icon);
    void setColor(const QString& color);

    // The name without white space and line breaks at either end (inner spaces stay).
    QString trimmedName() const { return m_name.trimmed(); }
    // A name that is empty once trimmed cannot be saved.
    bool canSave() const { return !trimmedName().isEmpty(); }
    // The empty name, "tag" and "accent".
    void reset();

signals:
    void nameChanged();
    void iconChanged();
    void colorChanged();

private:
    QString m_name;
    QString m_icon;
    QString m_color;
};
