// An edit field with a browse button beside it that fills the field from the system's file or
// folder chooser. The field stays editable, so a path can be typed or pasted as well.
#pragma once

#include <QString>
#include <QWidget>

#include <QLineEdit>
class QToolButton;

namespace framework {

class CBrowseEdit : public QWidget {
    Q_OBJECT
public:
    enum class Kind { File, Folder };

    /// `filter` is a file dialog filter ("Name (pattern);;..."), used for files only.
    CBrowseEdit(Kind kind, const QString& filter, QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* Button() const { return m_button; }

    /// Opens the chooser at the path shown; a path chosen replaces the field's text.
    void Browse();

signals:
    void textEdited();

private:
    Kind m_kind;
    QString m_filter;
    QLineEdit* m_edit;
    QToolButton* m_button;
};

}  // namespace framework
