// "Перейти к сообщению": picks a message of the current area by its number, 1 to the number of
// rows, starting at the current one.
#pragma once

#include <QDialog>

class QSpinBox;

class CGotoDialog : public QDialog {
    Q_OBJECT
public:
    /// `rows` messages; `current` the current row (0-based, -1 when none).
    CGotoDialog(int rows, int current, QWidget* parent);

    /// The chosen row (0-based); the current row until OK.
    int ChosenRow() const { return m_row; }
    QSpinBox* Number() const { return m_number; }

    void accept() override;

private:
    QSpinBox* m_number;
    int m_row;
};
