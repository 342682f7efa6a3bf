// The browse edit.

#include "framework/BrowseEdit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace framework {

CBrowseEdit::CBrowseEdit(Kind kind, const QString& filter, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_filter(filter)
{
    m_edit = new QLineEdit(this);
    m_button = new QToolButton(this);
    m_button->setText(QStringLiteral("..."));
    m_button->setToolTip(kind == Kind::File ? QStringLiteral("Выбрать файл") : QStringLiteral("Выбрать папку"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &CBrowseEdit::Browse);
    connect(m_edit, &QLineEdit::textEdited, this, &CBrowseEdit::textEdited);
}

QString CBrowseEdit::Text() const { return m_edit->text(); }

void CBrowseEdit::SetText(const QString& text) { m_edit->setText(text); }

void CBrowseEdit::Browse()
{
    const QString current = m_edit->text();
    QString chosen;
    if (m_kind == Kind::Folder) {
        chosen = QFileDialog::getExistingDirectory(this, QString(), current);
    } else {
        const QString start = current.isEmpty() ? QString() : QFileInfo(current).absoluteFilePath();
        chosen = QFileDialog::getOpenFileName(this, QString(), start, m_filter);
    }
    if (chosen.isEmpty())
        return;
    m_edit->setText(chosen);
    emit textEdited();
}

}  // namespace framework
