#include "app/SearchFrame.h"

#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QStatusBar>
#include <QTabWidget>
#include <chrono>
#include <cstring>

#include "app/MsgList.h"
#include "app/SearchBar.h"
#include "app/WorkerArea.h"
#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "compose/MessageSearch.h"
#include "config/Settings.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "textview/TextWnd.h"

namespace {

// How often the worker hands its findings over: often enough to look live, seldom enough that a
// search of 100,000 messages is not 100,000 trips through the event loop.
constexpr auto kBatchInterval = std::chrono::milliseconds(40);

}  // namespace

CSearchSplitter::CSearchSplitter(TEchoArea* area, const TMsgSearchOpts& options, QWidget* parent)
    : framework::CSplitter(Qt::Vertical, parent), m_area(area)
{
    setObjectName(QStringLiteral("searchSplitter"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("searchTabs"));
    m_bar = new CSearchBar(options, m_tabs);
    m_results = new CMsgList(m_tabs);
    m_results->setObjectName(QStringLiteral("searchResults"));
    m_results->setItemDelegate(new CMsgListDelegate(m_results->Model(), true, m_results));
    m_results->Model().SetChosenArea(area);
    m_tabs->addTab(m_bar, QStringLiteral("Опции поиска"));
    m_tabs->addTab(m_results, QStringLiteral("Результаты"));

    m_buffer.ResetToEmpty();
    m_buffer.SetReadOnly(true);
    const TSettings& settings = GlobalSettings();
    m_preview = new CTextWnd(settings.editor, settings.editColors, this);
    m_preview->setObjectName(QStringLiteral("searchPreview"));
    m_preview->AttachBuffer(&m_buffer);
    addWidget(m_tabs);
    addWidget(m_preview);
    setStretchFactor(1, 1);

    connect(m_bar, &CSearchBar::searchClicked, this, &CSearchSplitter::StartOrStop);
    connect(m_results->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CSearchSplitter::OnSelection);
    connect(m_results, &CMsgList::msgListDblClick, this, [this](int row) {
        if (row >= 0)
            emit messageOpened(m_results->Model().NumberOf(row));
    });
}

CSearchSplitter::~CSearchSplitter()
{
    StopWorker();
    m_preview->DetachBuffer();
}

void CSearchSplitter::StopWorker()
{
    m_searching = false;
    if (m_worker.joinable())
        m_worker.join();
}

void CSearchSplitter::resizeEvent(QResizeEvent* event)
{
    framework::CSplitter::resizeEvent(event);
    // The upper row starts at 140 pixels; after that the splitter keeps the height the user
    // dragged it to.
    if (!m_sized && height() > 0) {
        m_sized = true;
        SetBarPosition(140);
    }
}

void CSearchSplitter::StartOrStop()
{
    if (m_searching) {
        m_searching = false;
        return;
    }
    StopWorker();
    TMsgSearchOpts options = m_bar->Options();
    // The options hold the text as typed (Windows code page); the messages are stored in DOS's.
    options.text = charset::CharToOem(options.text);
    m_results->Model().SetChosenArea(m_area);
    ShowPreview(0);
    m_tabs->setCurrentIndex(0);
    const unsigned generation = ++m_generation;

    auto matcher = std::make_unique<TMessageMatcher>(options);
    std::unique_ptr<TEchoArea> area = m_area ? OpenWorkerArea(*m_area) : nullptr;
    const bool byKludge = GlobalSettings().charsetKludges;
    m_bar->SetSearching(true);
    m_searching = true;
    m_worker = std::thread([this, generation, byKludge, matcher = std::move(matcher), area = std::move(area)] {
        const uint32_t count = area ? area->MessageCount() : 0;
        std::vector<uint32_t> batch;
        int found = 0;
        auto last = std::chrono::steady_clock::now();
        for (uint32_t a = 1; a <= count && m_searching.load(std::memory_order_relaxed); ++a) {
            bool match = false;
            // Each message is matched in the set its kludge names.
            if (matcher->NeedsBody()) {
                const auto msg = area->OpenMessage(a);
                if (msg)
                    match = MatchesInSet(*matcher, msg->body, msg->header,
                                         msg->ReadingCharset(byKludge, charset::kCp866));
            } else {
                const MbHeader h = area->ReadHeader(a);
                int set = charset::kCp866;
                if (byKludge && !IsAsciiHeader(h))
                    if (const auto msg = area->OpenMessage(a))
                        set = msg->ReadingCharset(true, charset::kCp866);
                match = MatchesInSet(*matcher, {}, h, set);
            }
            if (match) {
                batch.push_back(a);
                ++found;
            }
            const auto now = std::chrono::steady_clock::now();
            if (now - last >= kBatchInterval || a == count) {
                last = now;
                QMetaObject::invokeMethod(
                    this, [this, generation, b = std::move(batch), a, count, found] { OnBatch(generation, b, a, count, found); },
                    Qt::QueuedConnection);
                batch.clear();
            }
        }
        if (!batch.empty()) {
            // Stopped between two hand-overs: the rows found meanwhile still count.
            QMetaObject::invokeMethod(
                this, [this, generation, b = std::move(batch), count, found] { OnBatch(generation, b, 0, count, found); },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(this, [this, generation, found] { OnDone(generation, found); }, Qt::QueuedConnection);
    });
}

void CSearchSplitter::OnBatch(unsigned generation, const std::vector<uint32_t>& numbers, uint32_t examined,
                              uint32_t count, int found)
{
    if (generation != m_generation)
        return;
    m_results->Model().AddNumbers(numbers);
    if (examined > 0)
        emit statusChanged(QStringLiteral("Просмотр сообщения %1 из %2, найдёно %3")
                               .arg(examined - 1)
                               .arg(count)
                               .arg(found));
}

void CSearchSplitter::OnDone(unsigned generation, int found)
{
    if (generation != m_generation)
        return;
    if (m_worker.joinable())
        m_worker.join();
    m_searching = false;
    m_bar->SetSearching(false);
    emit statusChanged(QStringLiteral("Найдено %1 сообщений").arg(found));
    if (found > 0)
        m_tabs->setCurrentIndex(1);
    emit searchFinished(found);
}

void CSearchSplitter::OnSelection()
{
    const int row = m_results->FirstSelectedRow();
    ShowPreview(row >= 0 ? m_results->Model().NumberOf(row) : 0);
}

void CSearchSplitter::ShowPreview(uint32_t number)
{
    std::string text;
    bool utf8 = false;
    if (number > 0 && m_area) {
        if (const auto msg = m_area->OpenMessage(number)) {
            const TSettings& settings = GlobalSettings();
            charset::TViewerSource source;
            source.body = msg->body;
            source.tail = msg->tail;
            // As the viewer shows it: in its own set, as UTF-8 where the display cannot hold it.
            charset::TViewerDisplay shown =
                charset::ViewerDisplay(source, msg->ReadingCharset(settings.charsetKludges, charset::NormalizeCharset(settings.charset)),
                                       settings.editor.useDos, settings.charsetKludges);
            utf8 = shown.set == charset::kUtf8;
            text = std::move(shown.text);
            for (char& c : text)
                if (c == '\0')
                    c = ' ';
        }
    }
    m_buffer.SetUtf8(utf8);
    m_buffer.SetReadOnly(false);
    m_buffer.ResetToEmpty();
    if (!text.empty()) {
        int endLine = 0, endChar = 0;
        m_buffer.InsertText(nullptr, 0, 0, text.c_str(), endLine, endChar);
    }
    m_buffer.ClearUndo();
    m_buffer.SetModified(false);
    m_buffer.SetReadOnly(true);
    m_preview->RecalcLayout();
    m_preview->MoveCaretTo(TextPos(0, 0));
    m_preview->ScrollTopToRow(0);
    m_preview->viewport()->update();
}

CSearchFrame::CSearchFrame(TEchoArea* area, const TMsgSearchOpts& options, QWidget* parent)
    : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("searchFrame"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Поиск"));
    setWindowIcon(QIcon(QStringLiteral(":/images/lorvanta.svg")));
    m_splitter = new CSearchSplitter(area, options, this);
    setCentralWidget(m_splitter);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("searchStatus"));
    statusBar()->setObjectName(QStringLiteral("id59393"));
    statusBar()->addWidget(m_status, 1);
    connect(m_splitter, &CSearchSplitter::statusChanged, m_status, &QLabel::setText);
    connect(m_splitter, &CSearchSplitter::messageOpened, this,
            [this](uint32_t number) { emit messageOpened(m_splitter->Area(), number); });
    resize(720, 560);
    m_splitter->Bar()->TextEdit()->setFocus();
}
