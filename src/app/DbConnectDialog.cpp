#include "app/DbConnectDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/Settings.h"
#include "dbexport/OdbcConnection.h"

namespace {

QString Utf8(const std::string& s) { return QString::fromStdString(s); }

// A value of a connection string: braced when it holds a character that would end it.
std::string ConnectionValue(const std::string& v)
{
    return v.find_first_of(";{}") == std::string::npos ? v : "{" + v + "}";
}

}  // namespace

std::string CDbConnectDialog::DefaultConnectionString(const std::string& programDir)
{
    const std::string dir = programDir.empty() ? QDir::currentPath().toStdString() : programDir;
    return "DRIVER=SQLite3;DATABASE=" + ConnectionValue(dir + "/lorvanta.db");
}

CDbConnectDialog::CDbConnectDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dbConnectDialog"));
    setWindowTitle(QStringLiteral("Экспорт в базу данных"));
    m_sources = new QListWidget(this);
    m_sources->setObjectName(QStringLiteral("dataSources"));
    for (const dbexport::TOdbcDataSource& s : dbexport::OdbcDataSources()) {
        auto* item = new QListWidgetItem(Utf8(s.name) + QStringLiteral(" — ") + Utf8(s.description), m_sources);
        item->setData(Qt::UserRole, Utf8("DSN=" + ConnectionValue(s.name) + ";"));
    }
    if (m_sources->count() == 0) {
        auto* none = new QListWidgetItem(QStringLiteral("(источники данных не настроены: odbc.ini пуст)"), m_sources);
        none->setFlags(Qt::NoItemFlags);
    }
    m_connection = new QLineEdit(Utf8(DefaultConnectionString(GlobalSettings().programDir)), this);
    m_connection->setObjectName(QStringLiteral("connectionString"));
    m_connection->setMinimumWidth(460);

    auto* sourcesLabel = new QLabel(QStringLiteral("&Источники данных ODBC:"), this);
    sourcesLabel->setBuddy(m_sources);
    auto* connectionLabel = new QLabel(QStringLiteral("&Строка подключения:"), this);
    connectionLabel->setBuddy(m_connection);
    auto* hint = new QLabel(QStringLiteral("По умолчанию сообщения пишутся в файл базы SQLite в каталоге программы. "
                                           "Для другой базы выберите источник данных или введите строку "
                                           "подключения ODBC, например DRIVER={PostgreSQL Unicode};SERVER=localhost;"
                                           "DATABASE=fido;UID=me;PWD=..."),
                            this);
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_sources, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && item->data(Qt::UserRole).isValid())
            m_connection->setText(item->data(Qt::UserRole).toString());
    });
    connect(m_sources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sourcesLabel);
    layout->addWidget(m_sources, 1);
    layout->addWidget(connectionLabel);
    layout->addWidget(m_connection);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    m_connection->setFocus();
}

std::string CDbConnectDialog::ConnectionString() const { return m_connection->text().trimmed().toStdString(); }
