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
#include <optional>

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
#include "platform/Parallel.h"
#include "textview/TextWnd.h"

namespace {

// How often the worker hands its findings over: often enough to look live, seldom enough that a
// search of 100,000 messages is not 100,000 trips through the event loop.
constexpr auto kBatchInterval = std::chrono::milliseconds(40);

// The fewest messages a range of its own is given (below that, starting a thread and opening the
// base again costs more than it saves), and the most ranges a search is cut into.
constexpr uint32_t kMinRange = 2000;
constexpr unsigned kMostRanges = 8;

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
    for (std::thread& worker : m_workers)
        if (worker.joinable())
            worker.join();
    m_workers.clear();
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

    // The messages are counted once, by the first worker's area as it opens: messages that arrive
    // meanwhile wait for the next search.
    std::unique_ptr<TEchoArea> firstArea = m_area ? OpenWorkerArea(*m_area) : nullptr;
    const uint32_t count = firstArea ? firstArea->MessageCount() : 0;
    unsigned ranges = m_rangeCount;
    if (ranges == 0) {
        // A range too small to be worth a thread and a base handle of its own is left to its
        // neighbour; the interface thread keeps a processor of its own.
        const unsigned processors = platform::UsableProcessors();
        ranges = std::min({processors > 1 ? processors - 1 : 1u, kMostRanges, std::max<uint32_t>(1, count / kMinRange)});
    }
    ranges = std::max(1u, std::min<uint32_t>(ranges, count));
    m_ranges.assign(ranges, TRange{});
    m_showing = 0;
    m_count = count;
    m_examined = 0;
    m_found = 0;
    const bool byKludge = GlobalSettings().charsetKludges;
    m_bar->SetSearching(true);
    m_searching = true;
    for (unsigned r = 0; r < ranges; ++r) {
        // Range r holds messages first ... last (1-based); the ranges together hold them all.
        const uint32_t first = uint32_t(uint64_t(count) * r / ranges) + 1;
        const uint32_t last = uint32_t(uint64_t(count) * (r + 1) / ranges);
        std::unique_ptr<TEchoArea> area = r == 0 ? std::move(firstArea) : OpenWorkerArea(*m_area);
        auto matcher = std::make_unique<TMessageMatcher>(options);
        m_workers.emplace_back([this, generation, byKludge, r, first, last, matcher = std::move(matcher),
                                area = std::move(area)] {
            std::vector<uint32_t> batch;
            uint32_t examined = 0;
            auto hand = [&](bool done) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, r, b = std::move(batch), examined, done] { OnBatch(generation, r, b, examined, done); },
                    Qt::QueuedConnection);
                batch.clear();
                examined = 0;
            };
            if (area) {
                TBodyReader reader(*area);
                auto lastHanded = std::chrono::steady_clock::now();
                for (uint32_t a = first; a <= last && m_searching.load(std::memory_order_relaxed); ++a) {
                    bool match = false;
                    // Each message is matched in the set its kludge names.
                    if (matcher->NeedsBody()) {
                        if (reader.Read(a)) {
                            const std::optional<int> declared = byKludge ? reader.DeclaredCharset() : std::nullopt;
                            match = MatchesInSet(*matcher, reader.Body(), reader.Header(),
                                                 declared.value_or(charset::kCp866));
                        }
                    } else {
                        const MbHeader h = area->ReadHeader(a);
                        int set = charset::kCp866;
                        if (byKludge && !IsAsciiHeader(h) && reader.Read(a))
                            set = reader.DeclaredCharset().value_or(charset::kCp866);
                        match = MatchesInSet(*matcher, {}, h, set);
                    }
                    if (match)
                        batch.push_back(a);
                    // The clock is read every few messages: reading it costs as much as
                    // searching a short message.
                    if (++examined % 16 != 0 || a == last)
                        continue;
                    const auto now = std::chrono::steady_clock::now();
                    if (now - lastHanded >= kBatchInterval) {
                        lastHanded = now;
                        hand(false);
                    }
                }
            }
            // The last batch of the range, also when it was stopped: the rows found so far count.
            hand(true);
        });
    }
}

void CSearchSplitter::OnBatch(unsigned generation, size_t range, const std::vector<uint32_t>& numbers,
                              uint32_t examined, bool rangeDone)
{
    if (generation != m_generation || range >= m_ranges.size())
        return;
    if (range == m_showing) {
        ShowRows(numbers);
    } else {
        std::vector<uint32_t>& waiting = m_ranges[range].waiting;
        waiting.insert(waiting.end(), numbers.begin(), numbers.end());
    }
    m_examined += examined;
    if (rangeDone) {
        m_ranges[range].done = true;
        // The rows of the ranges that follow in order, done or running, are due now.
        while (m_showing < m_ranges.size() && m_ranges[m_showing].done) {
            if (++m_showing < m_ranges.size()) {
                ShowRows(m_ranges[m_showing].waiting);
                m_ranges[m_showing].waiting = {};
            }
        }
        if (m_showing == m_ranges.size()) {
            Finish();
            return;
        }
    }
    if (examined > 0 && m_searching)
        emit statusChanged(QStringLiteral("Просмотр сообщения %1 из %2, найдёно %3")
                               .arg(m_examined - 1)
                               .arg(m_count)
                               .arg(m_found));
}

void CSearchSplitter::ShowRows(const std::vector<uint32_t>& numbers)
{
    m_results->Model().AddNumbers(numbers);
    m_found += int(numbers.size());
}

void CSearchSplitter::Finish()
{
    StopWorker();
    m_ranges.clear();
    m_bar->SetSearching(false);
    emit statusChanged(QStringLiteral("Найдено %1 сообщений").arg(m_found));
    if (m_found > 0)
        m_tabs->setCurrentIndex(1);
    emit searchFinished(m_found);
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
