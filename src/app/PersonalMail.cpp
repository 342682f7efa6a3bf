// The personal-mail scan of the main window and the opening of a found message.

#include "app/PersonalMail.h"

#include <QTimer>
#include <algorithm>

#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/MsgListModel.h"
#include "app/PersonalMailWnd.h"
#include "app/ShippedStrings.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "framework/MessageBox.h"
#include "model/EchoArea.h"

namespace {

// One slice of the scan between two rounds of the window's events: short enough that typing and
// scrolling do not wait for it.
constexpr auto kSlice = std::chrono::milliseconds(10);

}  // namespace

CPersonalMail::CPersonalMail(CMainFrame& frame) : QObject(&frame), m_frame(frame), m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &CPersonalMail::Slice);
}

CPersonalMail::~CPersonalMail() = default;

void CPersonalMail::Start()
{
    Stop();
    const TSettings& settings = GlobalSettings();
    for (const TEchoAreaPtr& area : settings.areas)
        m_areas.push_back(area.get());
    m_scan = std::make_unique<TPersonalScan>(m_areas, PersonalNames(settings.names));
    m_timer->start();
    emit changed();
}

void CPersonalMail::Stop()
{
    m_timer->stop();
    m_scan.reset();
    m_areas.clear();
    m_messages.clear();
    emit changed();
}

void CPersonalMail::Slice()
{
    if (!m_scan) {
        m_timer->stop();
        return;
    }
    const size_t before = m_scan->Found().size();
    const size_t areasBefore = m_scan->AreasDone();
    const bool done = m_scan->Step(kSlice);
    if (done) {
        m_messages = m_scan->TakeFound();
        m_scan.reset();
        m_timer->stop();
        emit changed();
        return;
    }
    if (m_scan->Found().size() != before) {
        m_messages = m_scan->Found();
        SortNewestFirst(m_messages);
        emit changed();
    } else if (m_scan->AreasDone() != areasBefore) {
        emit changed();
    }
}

bool CPersonalMail::Open(size_t row)
{
    if (row >= m_messages.size())
        return false;
    TPersonalMessage& m = m_messages[row];
    TEchoArea* area = AreaOf(m);
    const TSettings& settings = GlobalSettings();
    int areaRow = -1;
    for (size_t i = 0; i < settings.areas.size(); ++i)
        if (settings.areas[i].get() == area)
            areaRow = int(i);
    // The position may have moved since the scan (messages deleted or added before it): the id
    // finds it again.
    const uint32_t number = areaRow >= 0 && area->Base() ? MbIdToNumber(area->Base(), m.id, kIdExact) : 0;
    if (number == 0 || number > area->MessageCount()) {
        framework::ShowMessageBox(m_window ? static_cast<QWidget*>(m_window) : &m_frame,
                                  FormatText(StringsTextOrShipped("PERSONALGONE"),
                                                    {area ? area->Tag() : std::string()}));
        return false;
    }
    CChildSplitter* splitter = m_frame.ChildWnd()->Splitter();
    if (splitter->EchoList()->SelectedRow() != areaRow)
        splitter->EchoList()->SelectOnly(areaRow);
    splitter->ShowMessage(int(number) - 1, true);
    m.number = number;
    m.header = area->ReadHeader(number);
    m.read = area->ReadMark(m.header);
    emit changed();
    m_frame.activateWindow();
    m_frame.raise();
    return true;
}

void CPersonalMail::ShowWindow()
{
    if (!m_window)
        m_window = new CPersonalMailWnd(*this, &m_frame);
    m_window->Refill();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool CPersonalMail::OnCommand(unsigned id)
{
    if (id != cmd::kPersonalMail)
        return false;
    ShowWindow();
    return true;
}

bool CPersonalMail::OnUpdateCommand(framework::TCmdUI& ui)
{
    if (ui.id != cmd::kPersonalMail)
        return false;
    ui.enabled = true;
    return true;
}
