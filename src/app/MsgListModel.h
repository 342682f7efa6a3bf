// The message list as an owner-data model: it holds the current area and its item count, nothing
// of the messages. Each painted row asks the area for its header (and, for the size column, for
// the whole message) through a small cache of recently painted rows, so an area of any size opens
// at once and scrolling costs only the rows that come into view.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <vector>

#include "msgbase/MsgBase.h"

class TEchoArea;

/// What one row shows, read from the area when the row is first painted.
struct TMsgRow {
    MbHeader header{};
    bool read = false;
    bool sizeKnown = false;   ///< bodyLength and readable have been read
    bool readable = false;    ///< the whole message could be read
    uint64_t bodyLength = 0;
    bool setKnown = false;    ///< textSet has been read
    int textSet = 25;         ///< the set the header fields are read in (Charsets.h)
};

class CMsgListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kNumber, kFrom, kTo, kSubject, kSize, kWritten, kArrived, kColumnCount };

    explicit CMsgListModel(QObject* parent = nullptr);

    /// Makes `area` current (or none) with its message count as the item count; forgets every
    /// cached row.
    void SetArea(TEchoArea* area);
    TEchoArea* Area() const { return m_area; }
    /// Sets the item count (rows are added or removed at the end); forgets every cached row.
    void SetItemCount(int count);
    /// Forgets the cached row so that it is read again when painted.
    void InvalidateRow(int row);

    /// Makes the model a list of chosen messages of `area` (the results of a search): it starts
    /// empty, and each row shows the message whose number AddNumbers gave it.
    void SetChosenArea(TEchoArea* area);
    /// Appends rows for message numbers `numbers` (chosen lists only).
    void AddNumbers(const std::vector<uint32_t>& numbers);
    /// The message number of `row`: row + 1, or the chosen number in a chosen list.
    uint32_t NumberOf(int row) const;

    /// Row `row` (message row+1) with its header; the size is read only with `withSize`.
    const TMsgRow& Row(int row, bool withSize = false) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    /// Headers and whole messages read so far (for measurements).
    uint64_t HeaderReads() const { return m_headerReads; }
    uint64_t MessageReads() const { return m_messageReads; }

    /// The set row `row`'s header fields are shown in: the one its kludges name (the message is
    /// read once for that, and only when a field goes beyond ASCII), else CP866.
    int HeaderSet(int row) const;

private:
    struct Slot {
        int row = -1;
        TMsgRow data;
    };
    static constexpr size_t kCacheSlots = 256;

    /// Makes `area` current as the whole area or, with `chosen`, as an empty chosen list.
    void Reset(TEchoArea* area, bool chosen);

    TEchoArea* m_area = nullptr;
    int m_count = 0;
    bool m_chosen = false;
    std::vector<uint32_t> m_numbers;  // a chosen list's message numbers, by row
    mutable std::array<Slot, kCacheSlots> m_cache{};
    mutable uint64_t m_headerReads = 0;
    mutable uint64_t m_messageReads = 0;
};
