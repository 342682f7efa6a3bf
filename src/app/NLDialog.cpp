// The nodelist dialog.

#include "app/NLDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/WaitDialog.h"
#include "charset/CodePages.h"
#include "config/MessageStrings.h"
#include "config/Settings.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "nodelist/IndexLoader.h"
#include "nodelist/NodeLookup.h"
#include "nodelist/NodelistCompiler.h"

namespace {

// Kept from one opening of the dialog to the next within the run.
bool g_prefixMatch = false;

nodelist::TStringLookup ProgramTexts()
{
    return [](const char* key) { return GlobalMessageStrings().Text(key); };
}

QPushButton* MakeButton(const QString& text, const char* id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(id));
    b->setAutoDefault(false);
    return b;
}

// The compile run's window: the wait dialog, reached from the worker.
class TWaitMonitor final : public nodelist::TCompileMonitor {
public:
    explicit TWaitMonitor(CWaitDialog& dialog) : m_dialog(dialog) {}
    bool Alive() override { return !m_dialog.Cancelled(); }
    void SetRange(int low, int high) override { m_dialog.SetRange(low, high); }
    void SetPos(int pos) override { m_dialog.SetPos(pos); }
    void SetStatus(const std::string& text) override { m_dialog.SetText(framework::FromAnsi(text)); }
    void ShowError(const std::string& text) override
    {
        m_dialog.CallAndWait([this, &text] {
            framework::ShowMessageBox(&m_dialog, text, QMessageBox::Ok, QMessageBox::Warning);
        });
    }
    void Finish() override { m_dialog.Finish(); }

private:
    CWaitDialog& m_dialog;
};

}  // namespace

QString CNLDialog::AddressText(const TFidoAddr& a)
{
    return QStringLiteral("%1:%2/%3.%4").arg(a.zone).arg(a.net).arg(a.node).arg(a.point);
}

CNLDialog::CNLDialog(nodelist::TNodelistLoader& loader, bool allowFrom, bool allowTo, QWidget* parent)
    : QDialog(parent), m_loader(loader), m_allowFrom(allowFrom), m_allowTo(allowTo)
{
    setObjectName(QStringLiteral("id275"));
    setWindowTitle(QStringLiteral("Нодлисты"));

    m_searchText = new QLineEdit(this);
    m_searchText->setObjectName(QStringLiteral("id1025"));
    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("id1050"));
    m_result->setReadOnly(true);
    m_result->setMinimumHeight(110);
    auto* what = new QGroupBox(QStringLiteral("Что искать"), this);
    m_byName = new QRadioButton(QStringLiteral("&Имя"), what);
    m_byName->setObjectName(QStringLiteral("id1041"));
    m_byName->setChecked(true);
    m_byAddress = new QRadioButton(QStringLiteral("&Адрес"), what);
    m_byAddress->setObjectName(QStringLiteral("id1209"));
    auto* whatLayout = new QVBoxLayout(what);
    whatLayout->addWidget(m_byName);
    whatLayout->addWidget(m_byAddress);
    m_caseSensitive = new QCheckBox(QStringLiteral("С учётом &регистра"), this);
    m_caseSensitive->setObjectName(QStringLiteral("id1033"));
    m_prefix = new QCheckBox(QStringLiteral("Подстрока"), this);
    m_prefix->setObjectName(QStringLiteral("id1208"));
    m_prefix->setChecked(g_prefixMatch);
    m_search = MakeButton(QStringLiteral("&Поиск"), "id1030", this);
    m_search->setDefault(true);
    m_search->setAutoDefault(true);
    m_toFrom = MakeButton(QStringLiteral("В \"&От\""), "id1047", this);
    m_toTo = MakeButton(QStringLiteral("В \"&Кому\""), "id1048", this);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("id1195"));
    m_mainAddr = new QLineEdit(QStringLiteral("2:0/0.0"), this);
    m_mainAddr->setObjectName(QStringLiteral("id1206"));
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("id1196"));
    m_add = MakeButton(QStringLiteral("Добавить"), "id1197", this);
    m_delete = MakeButton(QStringLiteral("Удалить"), "id1130", this);
    m_compile = MakeButton(QStringLiteral("Компиляция"), "id1076", this);
    m_ok = MakeButton(QStringLiteral("OK"), "id1", this);
    QPushButton* cancel = MakeButton(QStringLiteral("Отмена"), "id2", this);

    // Left: the search; right: the lists.
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("Искать:"), this));
    searchRow->addWidget(m_searchText, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(what);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_caseSensitive);
    checks->addWidget(m_prefix);
    checks->addStretch(1);
    options->addLayout(checks);
    auto* searchButtons = new QHBoxLayout;
    searchButtons->addWidget(m_search);
    searchButtons->addWidget(m_toFrom);
    searchButtons->addWidget(m_toTo);
    auto* left = new QVBoxLayout;
    left->addLayout(searchRow);
    left->addLayout(options);
    left->addLayout(searchButtons);
    left->addWidget(m_result, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Нод- и пойнтлисты:"), this));
    right->addWidget(m_list, 1);
    auto* addrRow = new QHBoxLayout;
    addrRow->addWidget(new QLabel(QStringLiteral("Гл. адрес:"), this));
    addrRow->addWidget(m_mainAddr, 1);
    right->addLayout(addrRow);
    right->addWidget(m_newName);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_add);
    listButtons->addWidget(m_delete);
    listButtons->addWidget(m_compile);
    right->addLayout(listButtons);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);
    resize(720, 420);

    connect(m_search, &QPushButton::clicked, this, &CNLDialog::Search);
    connect(m_toFrom, &QPushButton::clicked, this, [this] { done(kCopyToFrom); });
    connect(m_toTo, &QPushButton::clicked, this, [this] { done(kCopyToTo); });
    connect(m_byName, &QRadioButton::toggled, this, &CNLDialog::UpdateControls);
    connect(m_add, &QPushButton::clicked, this, &CNLDialog::AddSource);
    connect(m_delete, &QPushButton::clicked, this, &CNLDialog::DeleteSource);
    connect(m_compile, &QPushButton::clicked, this, [this] { Compile(); });
    connect(m_list, &QListWidget::currentRowChanged, this, &CNLDialog::OnSourceSelected);
    connect(m_ok, &QPushButton::clicked, this, &CNLDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CNLDialog::reject);

    m_index = m_loader.TryIndex();
    if (m_index) {
        OnIndexReady();
    } else {
        m_result->setPlainText(QStringLiteral("Нодлисты загружаются, подождите..."));
        m_waitForLoad = new QTimer(this);
        m_waitForLoad->setInterval(100);
        connect(m_waitForLoad, &QTimer::timeout, this, [this] {
            if ((m_index = m_loader.TryIndex())) {
                m_waitForLoad->stop();
                m_result->clear();
                OnIndexReady();
            }
        });
        m_waitForLoad->start();
    }
    UpdateControls();
    m_searchText->setFocus();
}

void CNLDialog::OnIndexReady()
{
    m_sources = m_index->sources;
    FillSources({});
    UpdateControls();
}

void CNLDialog::FillSources(const QString& select)
{
    m_list->blockSignals(true);
    m_list->clear();
    int row = m_sources.empty() ? -1 : 0;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        const QString name = framework::FromAnsi(m_sources[i].name);
        m_list->addItem(name);
        if (!select.isEmpty() && name == select)
            row = int(i);
    }
    m_list->blockSignals(false);
    m_list->setCurrentRow(row);
    OnSourceSelected();
}

void CNLDialog::OnSourceSelected()
{
    const int row = m_list->currentRow();
    if (row >= 0 && size_t(row) < m_sources.size()) {
        m_mainAddr->setText(AddressText(m_sources[size_t(row)].mainAddr));
        m_newName->setText(framework::FromAnsi(m_sources[size_t(row)].name));
    }
    UpdateControls();
}

void CNLDialog::UpdateControls()
{
    const bool ready = m_index != nullptr;
    m_caseSensitive->setEnabled(m_byName->isChecked());
    m_prefix->setEnabled(m_byName->isChecked());
    m_search->setEnabled(ready);
    m_toFrom->setEnabled(m_allowFrom);
    m_toTo->setEnabled(m_allowTo);
    m_add->setEnabled(ready);
    m_delete->setEnabled(ready && !m_sources.empty() && m_list->currentRow() >= 0);
    m_compile->setEnabled(ready);
    m_ok->setEnabled(ready);
}

void CNLDialog::SetResult(const std::string& ansi)
{
    // The strings file writes line breaks as LF, CR LF or CR; the edit wants LF.
    QString text = framework::FromAnsi(ansi);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_result->setPlainText(text);
}

void CNLDialog::Search()
{
    if (!m_index)
        return;
    // Names in nodelists are CP866 like stored messages; the key is typed in the same code page.
    const std::string key = framework::ToCodePage(m_searchText->text(), charset::kCp866);
    std::optional<nodelist::TNodeRecord> found;
    if (m_byAddress->isChecked())
        found = nodelist::FindNodeByAddress(*m_index, nodelist::ParseSearchAddress(key));
    else
        found = nodelist::FindNodeByName(*m_index, key, m_caseSensitive->isChecked(), m_prefix->isChecked());
    if (!found) {
        SetResult(nodelist::NodeNotFoundText(ProgramTexts()));
        return;
    }
    m_found = *found;
    SetResult(nodelist::NodeInfoText(*m_index, m_found, ProgramTexts()));
}

void CNLDialog::AddSource()
{
    if (!m_index)
        return;
    const std::string name = framework::ToAnsi(m_newName->text().trimmed());
    if (name.empty())
        return;
    const TFidoAddr addr = nodelist::ParseSearchAddress(framework::ToAnsi(m_mainAddr->text()));
    m_sources.push_back(nodelist::MakeNodelistSource(*m_index, name, addr));
    m_list->addItem(framework::FromAnsi(name));
    m_list->setCurrentRow(m_list->count() - 1);
    m_compiled = false;
    UpdateControls();
}

void CNLDialog::DeleteSource()
{
    const int row = m_list->currentRow();
    if (!m_index || row < 0 || size_t(row) >= m_sources.size())
        return;
    m_sources.erase(m_sources.begin() + row);
    m_list->blockSignals(true);
    delete m_list->takeItem(row);
    m_list->blockSignals(false);
    m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    OnSourceSelected();
    m_compiled = false;
    UpdateControls();
}

bool CNLDialog::Compile()
{
    if (!m_index)
        return false;
    const QString selected = m_list->currentItem() ? m_list->currentItem()->text() : QString();
    CWaitDialog wait(this);
    nodelist::TNodelistIndex& index = *m_index;
    std::vector<nodelist::TNodelistSource> sources = m_sources;
    const nodelist::TStringLookup texts = ProgramTexts();
    // The worker owns the index until it ends; this thread only runs the wait dialog meanwhile.
    const bool finished = wait.Run([&](CWaitDialog& dialog) {
        TWaitMonitor monitor(dialog);
        nodelist::RunCompile(index, std::move(sources), monitor, texts);
    });
    if (finished) {
        m_compiled = true;
    } else {
        nodelist::AbandonCompile(index);
        m_compiled = false;
    }
    m_sources = index.sources;
    FillSources(selected);
    return finished;
}

void CNLDialog::accept()
{
    if (!m_index)
        return;
    if (!m_compiled) {
        const QMessageBox::StandardButton answer = framework::ShowMessageBox(
            this, GlobalMessageStrings().Text("NOTALLCOMPILED"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question, "Lorvanta");
        if (answer == QMessageBox::Cancel || answer == QMessageBox::Escape)
            return;
        if (answer == QMessageBox::Yes)
            Compile();
    }
    if (m_compiled)
        m_index->sources = m_sources;
    g_prefixMatch = m_prefix->isChecked();
    QDialog::accept();
}
