#pragma once

#include "storage/Tag.h"

#include <QWidget>

#include <functional>

class KitLabel;
class SymbolButton;
class TintedSymbol;

// One tag in the tag sheet's list: its symbol in the tag's colour, its name, and edit and delete
// buttons, on a gradient of the tag's colour. Named "tagRow.<name>".
class TagRowView : public QWidget {
    Q_OBJECT
public:
    TagRowView(const Tag& tag, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent = nullptr);

    const Tag& tag() const { return m_tag; }
    TintedSymbol* symbolView() const { return m_symbol; }
    KitLabel* nameLabel() const { return m_name; }
    SymbolButton* editButton() const { return m_edit; }
    SymbolButton* deleteButton() const { return m_delete; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tag m_tag;
    TintedSymbol* m_symbol;
    KitLabel* m_name;
    SymbolButton* m_edit;
    SymbolButton* m_delete;
};
