// The About box.

#include "app/AboutDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Images.h"
#include "app/ProgramSettings.h"
#include "app/UrlStatic.h"
#include "compose/Version.h"

QString MemoryText(uint64_t bytes) { return QStringLiteral("%1 KB").arg(bytes / 1024); }

QString FreeSpaceText(const std::optional<platform::TFreeSpace>& space)
{
    if (!space)
        return QStringLiteral("Unavailable");
    return QStringLiteral("%1 KB on %2").arg(space->bytes / 1024).arg(QString::fromStdString(space->mountPoint));
}

CAboutDlg::CAboutDlg(const std::string& programDir, std::function<void()> showHelp, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("id100"));
    setWindowTitle(QStringLiteral("О программе Lorvanta"));

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* name = new QLabel(QStringLiteral("%1 %2").arg(QLatin1String(ProductName()), QLatin1String(ProductVersion())), this);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    name->setFont(bold);
    auto* what = new QLabel(QStringLiteral("Программа для чтения и написания почты FidoNet"), this);

    // The manual that help opens; where there is none, the place an installation puts it.
    QString manual = ManualPath();
    if (manual.isEmpty())
        manual = QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                     .absoluteFilePath(QStringLiteral("../share/lorvanta/manual/index.html")));
    auto* link1 = new CUrlStatic(QStringLiteral("Руководство пользователя"), QUrl::fromLocalFile(manual).toString(), this);
    link1->setObjectName(QStringLiteral("id1002"));
    auto* link2 = new CUrlStatic(QStringLiteral("http://www.ftsc.org"), QStringLiteral("http://www.ftsc.org"), this);
    link2->setObjectName(QStringLiteral("id1003"));

    m_memory = new QLabel(MemoryText(platform::PhysicalMemoryBytes()), this);
    m_memory->setObjectName(QStringLiteral("id1148"));
    m_free = new QLabel(FreeSpaceText(platform::FreeSpaceOf(programDir.empty() ? QDir::currentPath().toStdString() : programDir)), this);
    m_free->setObjectName(QStringLiteral("id1149"));
    auto* facts = new QFormLayout;
    facts->addRow(QStringLiteral("Объём физической памяти:"), m_memory);
    facts->addRow(QStringLiteral("Cвободное место на диске:"), m_free);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* help = buttons->addButton(QStringLiteral("Справка"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("id1019"));
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [showHelp] {
        if (showHelp)
            showHelp();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(what);
    texts->addWidget(link1);
    texts->addWidget(link2);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(facts);
    layout->addWidget(buttons);
}
