// The editor's nodelist look-ups.

#include "app/NodelistLookup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QStandardItemModel>

#include "app/MsgHeaderBar.h"
#include "app/NLDialog.h"
#include "app/ProgramSettings.h"
#include "charset/CodePages.h"
#include "framework/WidgetText.h"
#include "nodelist/IndexLoader.h"
#include "nodelist/NodeLookup.h"

namespace {

constexpr int kAddressRole = Qt::UserRole + 1;

QString NameOf(const nodelist::TNodeRecord& r)
{
    return framework::FromCodePage(r.Name(), charset::kCp866);
}

}  // namespace

void LookUpInNodelist(CMsgHeaderBar& bar, bool echoArea, nodelist::TNodelistLoader& loader, QWidget* parent)
{
    CNLDialog dialog(loader, true, !echoArea, parent);
    const int result = dialog.exec();
    if (result != CNLDialog::kCopyToFrom && result != CNLDialog::kCopyToTo)
        return;
    const QString name = NameOf(dialog.FoundRecord());
    const QString address = CNLDialog::AddressText(dialog.FoundRecord().addr);
    if (result == CNLDialog::kCopyToFrom) {
        bar.FromName()->setEditText(name);
        bar.FromAddress()->setEditText(address);
    } else {
        bar.ToName()->setText(name);
        bar.ToAddress()->setText(address);
        bar.ChooseSenderAddress();
    }
    bar.SetModified(true);
}

CSysopCompleter::CSysopCompleter(CMsgHeaderBar& bar) : QObject(&bar), m_bar(bar)
{
    m_model = new QStandardItemModel(this);
    m_completer = new QCompleter(m_model, this);
    m_completer->setObjectName(QStringLiteral("sysopCompleter"));
    // The offer is made here, by prefix in the nodelist's own order; the completer only shows it.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCompletionRole(Qt::UserRole);
    m_completer->setWidget(bar.ToName());
    connect(bar.ToName(), &QLineEdit::textEdited, this, &CSysopCompleter::Offer);
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& i) {
        m_bar.ToName()->setText(i.data(Qt::UserRole).toString());
        m_bar.ToAddress()->setText(i.data(kAddressRole).toString());
        m_bar.ChooseSenderAddress();
        m_bar.SetModified(true);
    });
}

void CSysopCompleter::Offer(const QString& text)
{
    m_model->clear();
    nodelist::TNodelistLoader* loader = ProgramNodelist();
    nodelist::TNodelistIndex* index = loader ? loader->TryIndex() : nullptr;
    if (!index || !m_bar.ToAddress()->isEnabled() || text.trimmed().size() < kMinLetters) {
        m_completer->popup()->hide();
        return;
    }
    const std::string key = framework::ToCodePage(text, charset::kCp866);
    for (const nodelist::TNodeRecord& r : nodelist::FindNodesByNamePrefix(*index, key, kMaxOffered)) {
        QString name = NameOf(r);
        name.replace(QLatin1Char('_'), QLatin1Char(' '));
        const QString address = CNLDialog::AddressText(r.addr);
        auto* item = new QStandardItem(QStringLiteral("%1    %2").arg(name, address));
        item->setData(name, Qt::UserRole);
        item->setData(address, kAddressRole);
        item->setEditable(false);
        m_model->appendRow(item);
    }
    if (m_model->rowCount() == 0) {
        m_completer->popup()->hide();
        return;
    }
    m_completer->setCompletionPrefix(QString());
    m_completer->complete();
}
