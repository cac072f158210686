#pragma once

#include "storage/Tag.h"

#include <QWidget>

#include <functional>

class KitLabel;
class TagSymbolButton;
class TagSymbolView;

// One tag in the tag sheet's list: its symbol in the tag's colour, its name, and edit and delete
// buttons, on a gradient of the tag's colour. Named "tagRow.<name>".
class TagRowView : public QWidget {
    Q_OBJECT
public:
    TagRowView(const Tag& tag, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent = nullptr);

    const Tag& tag() const { return m_tag; }
    TagSymbolView* symbolView() const { return m_symbol; }
    KitLabel* nameLabel() const { return m_name; }
    TagSymbolButton* editButton() const { return m_edit; }
    TagSymbolButton* deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tag m_tag;
    TagSymbolView* m_symbol;
    KitLabel* m_name;
    TagSymbolButton* m_edit;
    TagSymbolButton* m_delete;
};
