#pragma once

#include <QWidget>

// One numbered line of the accessibility helper: the number in a small circle, then the text.
class InstructionStep : public QWidget {
    Q_OBJECT

public:
    InstructionStep(int number, const QString& text, QWidget* parent = nullptr);

    int number() const { return m_number; }
    QString text() const { return m_text; }

private:
    int m_number;
    QString m_text;
};
