// A one-line text input with a caption and a prompt (template names, path substitutions, group
// names). OK closes it only when the field is not empty.
#pragma once

#include <QDialog>

class QLineEdit;

class CInputDialog : public QDialog {
    Q_OBJECT
public:
    CInputDialog(const QString& caption, const QString& prompt, const QString& value, QWidget* parent);

    QString Value() const { return m_value; }
    QLineEdit* Edit() const { return m_edit; }

    void accept() override;

private:
    QLineEdit* m_edit;
    QString m_value;
};
