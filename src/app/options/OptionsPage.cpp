// The settings page base.

#include "app/options/OptionsPage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "framework/BrowseEdit.h"
#include "framework/ColorWell.h"

COptionsPage::COptionsPage(const QString& caption, int templateId, QWidget* parent) : QWidget(parent), m_caption(caption)
{
    setObjectName(QStringLiteral("id%1").arg(templateId));
}

void COptionsPage::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void COptionsPage::WatchEdits()
{
    const auto mark = [this] { SetModified(true); };
    const auto watched = [](QWidget* w) { return !w->property("lvSelector").toBool(); };
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (watched(e) && !qobject_cast<QComboBox*>(e->parentWidget()) && !qobject_cast<QSpinBox*>(e->parentWidget()))
            connect(e, &QLineEdit::textEdited, this, mark);
    for (QPlainTextEdit* e : findChildren<QPlainTextEdit*>())
        if (watched(e))
            connect(e, &QPlainTextEdit::textChanged, this, [this, e] {
                if (e->hasFocus())
                    SetModified(true);
            });
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (!watched(b))
            continue;
        if (b->isCheckable())
            connect(b, &QAbstractButton::clicked, this, mark);
        else if (qobject_cast<QPushButton*>(b) && !qobject_cast<framework::CColorWell*>(b))
            connect(b, &QAbstractButton::clicked, this, mark);
    }
    for (QComboBox* c : findChildren<QComboBox*>()) {
        if (!watched(c))
            continue;
        connect(c, &QComboBox::activated, this, mark);
        if (c->isEditable())
            connect(c->lineEdit(), &QLineEdit::textEdited, this, mark);
    }
    for (QSpinBox* s : findChildren<QSpinBox*>())
        if (watched(s))
            connect(s, &QSpinBox::valueChanged, this, [this, s] {
                if (s->hasFocus())
                    SetModified(true);
            });
    for (framework::CColorWell* w : findChildren<framework::CColorWell*>())
        connect(w, &framework::CColorWell::colorChanged, this, mark);
    for (framework::CBrowseEdit* b : findChildren<framework::CBrowseEdit*>())
        connect(b, &framework::CBrowseEdit::textEdited, this, mark);
}

QString PathShown(const std::string& path) { return QString::fromLocal8Bit(path.data(), qsizetype(path.size())); }

std::string PathStored(const QString& text) { return text.toLocal8Bit().toStdString(); }

void MarkSelector(QWidget* widget) { widget->setProperty("lvSelector", true); }

QPushButton* MakeButton(const QString& text, int id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("id%1").arg(id));
    return b;
}
