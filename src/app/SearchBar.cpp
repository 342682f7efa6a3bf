#include "app/SearchBar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/Settings.h"
#include "framework/WidgetText.h"

namespace {

template <typename W>
W* Named(W* w, int id)
{
    w->setObjectName(QStringLiteral("id%1").arg(id));
    return w;
}

}  // namespace

CSearchBar::CSearchBar(const TMsgSearchOpts& o, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id270"));
    m_text = Named(new QLineEdit(framework::FromAnsi(o.text), this), 1025);
    m_regexp = Named(new QCheckBox(QStringLiteral("Использовать регулярные выражения"), this), 1026);
    m_inBody = Named(new QCheckBox(QStringLiteral("Искать в тексте сообщений"), this), 1031);
    m_caseSense = Named(new QCheckBox(QStringLiteral("Учитывать регистр"), this), 1033);
    m_button = Named(new QPushButton(QStringLiteral("Искать"), this), 1030);
    m_regexp->setChecked(o.useRegexp);
    m_inBody->setChecked(o.inBody);
    m_caseSense->setChecked(o.caseSense);

    auto* label = new QLabel(QStringLiteral("Текст:"), this);
    label->setBuddy(m_text);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(m_button, 0, 2);
    grid->addWidget(m_regexp, 1, 1);
    grid->addWidget(m_inBody, 2, 1);
    grid->addWidget(m_caseSense, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);

    connect(m_button, &QPushButton::clicked, this, &CSearchBar::searchClicked);
    connect(m_text, &QLineEdit::returnPressed, this, &CSearchBar::searchClicked);
}

CSearchBar::~CSearchBar() { GlobalSettings().msgSearch = Options(); }

TMsgSearchOpts CSearchBar::Options() const
{
    TMsgSearchOpts o;
    o.useRegexp = m_regexp->isChecked();
    o.inBody = m_inBody->isChecked();
    o.caseSense = m_caseSense->isChecked();
    o.text = framework::ToAnsi(m_text->text());
    return o;
}

void CSearchBar::SetSearching(bool searching)
{
    m_button->setText(searching ? QStringLiteral("Стоп") : QStringLiteral("Поиск"));
}

// The page never closes itself: Escape does nothing here.
void CSearchBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
