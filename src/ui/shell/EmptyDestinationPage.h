#pragma once

#include <QWidget>

// The page of a destination whose screen is not part of this version yet: its title and a note
// saying so. Named "emptyPage.<name>".
class EmptyDestinationPage : public QWidget {
    Q_OBJECT
public:
    EmptyDestinationPage(const QString& name, const QString& title, const QString& symbol, QWidget* parent = nullptr);
};
