// The find and replace dialogs. Their fields are the options records of the settings, which are
// read at start-up and written at exit, so a search is offered again the next time.
//
// The two check boxes "Во всём тексте" and "Искать снизу вверх" are shown as the dialogs have
// always had them, but disabled: every search runs forward from the caret.

#include "textview/SearchDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/Settings.h"
#include "framework/WidgetText.h"
#include "textview/EditWnd.h"

namespace {

bool g_searched = false;

QLineEdit* MakeEdit(QWidget* parent, int id, const std::string& text)
{
    auto* edit = new QLineEdit(framework::FromAnsi(text), parent);
    edit->setObjectName(QStringLiteral("id%1").arg(id));
    edit->setMaxLength(int(TTextSearchOpts::kMaxTextLength));
    edit->setMinimumWidth(260);
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text, bool checked, bool enabled = true)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QStringLiteral("id%1").arg(id));
    box->setChecked(checked);
    box->setEnabled(enabled);
    return box;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("id%1").arg(id));
    button->setAutoDefault(false);
    return button;
}

// The option boxes under the text fields and the buttons at the right.
void Arrange(QDialog* dialog, QGridLayout* fields, const QList<QWidget*>& checks, const QList<QPushButton*>& buttons)
{
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    for (QWidget* check : checks)
        left->addWidget(check);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    for (QPushButton* button : buttons)
        right->addWidget(button);
    right->addStretch(1);
    auto* top = new QHBoxLayout(dialog);
    top->addLayout(left, 1);
    top->addLayout(right);
}

}  // namespace

bool TextSearchWasUsed() { return g_searched; }
void SetTextSearchUsed(bool used) { g_searched = used; }

// ---- Find ----

CSearchDialog::CSearchDialog(CTextWnd* view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("id273"));
    setWindowTitle(QStringLiteral("Поиск текста"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    const TTextSearchOpts& options = GlobalSettings().textSearch;

    auto* fields = new QGridLayout;
    m_text = MakeEdit(this, 1025, options.text);
    auto* label = new QLabel(QStringLiteral("&Текст:"), this);
    label->setBuddy(m_text);
    fields->addWidget(label, 0, 0);
    fields->addWidget(m_text, 0, 1);
    m_regexp = MakeCheck(this, 1026, QStringLiteral("&Использовать регулярные выражения"), options.useRegexp);
    m_case = MakeCheck(this, 1033, QStringLiteral("&Учитывать регистр"), options.caseSensitive);
    QWidget* whole = MakeCheck(this, 1153, QStringLiteral("Во всём тексте"), false, false);
    QWidget* backwards = MakeCheck(this, 1152, QStringLiteral("Искать снизу вверх"), false, false);

    QPushButton* search = MakeButton(this, 1030, QStringLiteral("Поиск"));
    search->setDefault(true);
    QPushButton* cancel = MakeButton(this, 2, QStringLiteral("Отмена"));
    Arrange(this, fields, {m_regexp, m_case, whole, backwards}, {search, cancel});

    connect(search, &QPushButton::clicked, this, &CSearchDialog::OnSearch);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    if (view)
        connect(view, &QObject::destroyed, this, &QDialog::close);
    m_text->selectAll();
    m_text->setFocus();
}

void CSearchDialog::OnSearch()
{
    TTextSearchOpts& options = GlobalSettings().textSearch;
    options.text = framework::ToAnsi(m_text->text());
    options.useRegexp = m_regexp->isChecked();
    options.caseSensitive = m_case->isChecked();
    SetTextSearchUsed(true);
    if (m_view)
        m_view->FindNext(options);
}

// ---- Replace ----

CReplaceDialog::CReplaceDialog(CEditWnd* view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QStringLiteral("id274"));
    setWindowTitle(QStringLiteral("Замена текста"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    const TTextReplOpts& options = GlobalSettings().textReplace;

    auto* fields = new QGridLayout;
    m_text = MakeEdit(this, 1036, options.text);
    m_replacement = MakeEdit(this, 1027, options.replacement);
    auto* findLabel = new QLabel(QStringLiteral("&Найти:"), this);
    findLabel->setBuddy(m_text);
    auto* replaceLabel = new QLabel(QStringLiteral("&Заменить:"), this);
    replaceLabel->setBuddy(m_replacement);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_text, 0, 1);
    fields->addWidget(replaceLabel, 1, 0);
    fields->addWidget(m_replacement, 1, 1);
    m_regexp = MakeCheck(this, 1026, QStringLiteral("&Использовать регулярные выражения"), options.useRegexp);
    m_case = MakeCheck(this, 1033, QStringLiteral("&Учитывать регистр"), options.caseSensitive);
    QWidget* whole = MakeCheck(this, 1153, QStringLiteral("Во всём тексте"), false, false);
    QWidget* backwards = MakeCheck(this, 1152, QStringLiteral("Искать снизу вверх"), false, false);

    QPushButton* replace = MakeButton(this, 1, QStringLiteral("Заменить"));
    replace->setDefault(true);
    QPushButton* replaceAll = MakeButton(this, 1154, QStringLiteral("Заменить все"));
    QPushButton* cancel = MakeButton(this, 2, QStringLiteral("Отмена"));
    Arrange(this, fields, {m_regexp, m_case, whole, backwards}, {replace, replaceAll, cancel});

    connect(replace, &QPushButton::clicked, this, &CReplaceDialog::OnReplace);
    connect(replaceAll, &QPushButton::clicked, this, &CReplaceDialog::OnReplaceAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    if (view)
        connect(view, &QObject::destroyed, this, &QDialog::close);
    m_text->selectAll();
    m_text->setFocus();
}

void CReplaceDialog::StoreOptions()
{
    TTextReplOpts& options = GlobalSettings().textReplace;
    options.text = framework::ToAnsi(m_text->text());
    options.replacement = framework::ToAnsi(m_replacement->text());
    options.useRegexp = m_regexp->isChecked();
    options.caseSensitive = m_case->isChecked();
}

void CReplaceDialog::OnReplace()
{
    StoreOptions();
    if (m_view)
        m_view->ReplaceNext(false);
}

void CReplaceDialog::OnReplaceAll()
{
    StoreOptions();
    if (m_view)
        m_view->ReplaceNext(true);
    close();
}
