// The message base layer: one procedural interface over the three on-disk formats of FidoNet
// message bases (JAM, Squish and directories of *.msg files). An area is opened with MbOpenArea and
// from then on every action goes through the 18-slot operation table its handle carries, reached
// through the Mb... wrapper functions below, so callers never know which format they talk to.
//
// A message passes through the layer as three pieces: the fixed header record (MbHeader), the text,
// and the control information (kludge fields each opened by ^A; see Control.h). Results are 0 / -1,
// null or 0xFFFFFFFF on failure, with the reason in the process-wide MbLastError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

/// A FidoNet address zone:net/node.point. Point 0 is the node itself.
struct TFidoAddr {
    uint16_t zone = 0;
    uint16_t net = 0;
    uint16_t node = 0;
    uint16_t point = 0;

    friend bool operator==(const TFidoAddr&, const TFidoAddr&) = default;
};

/// Date and time packed in two words, date first.
///  date: bits 0-4 day (1-31), bits 5-8 month (1-12), bits 9-15 year - 1980;
///  time: bits 0-4 seconds / 2, bits 5-10 minutes, bits 11-15 hours.
/// A date word below 512 (year field 0) counts as "no date" wherever a stamp becomes text.
struct DosStamp {
    uint16_t date = 0;
    uint16_t time = 0;

    int Day() const { return date & 0x1F; }
    int Month() const { return (date >> 5) & 0x0F; }
    int YearField() const { return date >> 9; }
    int Hours() const { return time >> 11; }
    int Minutes() const { return (time >> 5) & 0x3F; }
    int SecondsField() const { return time & 0x1F; }

    friend bool operator==(const DosStamp&, const DosStamp&) = default;
};

/// The header all three formats convert to and from. Field order and widths are fixed: the Squish
/// header on disk is this record packed field by field, and the area objects copy it whole.
struct MbHeader {
    uint32_t attributes = 0;    ///< attribute bits, kAttr... below
    char fromName[36] = {};     ///< NUL-terminated
    char toName[36] = {};
    char subject[72] = {};
    TFidoAddr origAddr;
    TFidoAddr destAddr;
    DosStamp written;
    DosStamp arrived;
    int16_t utcOffset = 0;      ///< writer's clock minus UTC; carried by Squish only
    uint32_t replyTo = 0;       ///< the message this one answers (format's own number or id)
    /// Squish: nine reply links. Others: [0] first reply, [6] cost, [7] times read,
    /// [8] JAM's next reply in the same thread.
    uint32_t replies[9] = {};
    uint32_t uniqueId = 0;      ///< Squish's unique id, valid with kAttrUidValid
    char asciiDate[20] = {};    ///< FTS-0001 date text, NUL-terminated
};

/// A fixed-width header field up to its NUL, or the whole field when it fills every byte.
inline std::string_view MbFieldText(const char* field, size_t size) { return {field, strnlen(field, size)}; }

// Attribute bits. The low 16 bits are the FTS-0001 attribute word. Stored on disk; never renumber.
constexpr uint32_t kAttrPvt = 0x0001;
constexpr uint32_t kAttrCra = 0x0002;
constexpr uint32_t kAttrRcd = 0x0004;
constexpr uint32_t kAttrSnt = 0x0008;
constexpr uint32_t kAttrAtt = 0x0010;
constexpr uint32_t kAttrIntr = 0x0020;
constexpr uint32_t kAttrOrph = 0x0040;
constexpr uint32_t kAttrKs = 0x0080;
constexpr uint32_t kAttrLoc = 0x0100;
constexpr uint32_t kAttrHold = 0x0200;
constexpr uint32_t kAttrDir = 0x0400;
constexpr uint32_t kAttrFrq = 0x0800;
constexpr uint32_t kAttrRrq = 0x1000;
constexpr uint32_t kAttrCreq = 0x2000;
constexpr uint32_t kAttrArq = 0x4000;
constexpr uint32_t kAttrUrq = 0x8000;
constexpr uint32_t kAttrScn = 0x00010000;
constexpr uint32_t kAttrUidValid = 0x00020000;   ///< uniqueId holds a valid id (Squish writer)
constexpr uint32_t kAttrImmediate = 0x00040000;  ///< carried to and from JAM only
constexpr uint32_t kAttrSquishRead = 0x00080000; ///< read mark of a Squish area
constexpr uint32_t kAttrLocked = 0x40000000;     ///< carried to and from JAM only

/// The attribute text the windows show: "Loc Pvt Rcd Snt K/S Cra Att Hold CReq Dir Frq ARq RRq URq
/// Scn Orph Intr" order, each set bit's name followed by one blank.
std::string MbAttributeText(uint32_t attributes);
/// The named attribute bits in display order, with their names (17 rows).
struct MbAttributeName {
    uint32_t bit;
    const char* name;
};
extern const MbAttributeName kMbAttributeNames[17];

struct MbArea;
struct MbMessage;

/// The operation table of one open base. Version 1: slots 0-17, in this order; a format's table
/// is copied into every handle it opens. Call the slots through the Mb... wrappers below.
struct MbAreaOps {
    int16_t (*CloseArea)(MbArea* area);                                          // 0
    MbMessage* (*OpenMessage)(MbArea* area, uint16_t mode, uint32_t number);     // 1
    int16_t (*CloseMessage)(MbMessage* msg);                                     // 2
    uint32_t (*ReadMessage)(MbMessage* msg, MbHeader* header, uint32_t offset, uint32_t textBytes,
                            char* text, uint32_t ctrlBytes, char* ctrl);         // 3
    int16_t (*WriteMessage)(MbMessage* msg, uint16_t append, const MbHeader* header,
                            const char* text, uint32_t textLen, uint32_t totalLen,
                            uint32_t ctrlLen, const char* ctrl);                 // 4
    int16_t (*DeleteMessage)(MbArea* area, uint32_t number);                     // 5
    int16_t (*LockBase)(MbArea* area);                                           // 6
    int16_t (*UnlockBase)(MbArea* area);                                         // 7
    int16_t (*SeekText)(MbMessage* msg, uint32_t offset);                        // 8
    uint32_t (*TellText)(MbMessage* msg);                                        // 9
    uint32_t (*NumberToId)(MbArea* area, uint32_t number);                       // 10
    uint32_t (*IdToNumber)(MbArea* area, uint32_t id, uint16_t mode);            // 11
    uint32_t (*QueryHighWater)(MbArea* area);                                    // 12
    int16_t (*StoreHighWater)(MbArea* area, uint32_t number);                    // 13
    uint32_t (*TextLength)(MbMessage* msg);                                      // 14
    uint32_t (*ControlLength)(MbMessage* msg);                                   // 15
    uint32_t (*NextId)(MbArea* area);                                            // 16
    uint32_t (*NameHash)(MbArea* area, uint32_t number);                         // 17
};

constexpr uint32_t kMbAreaSignature = 0x0201414D;
constexpr uint32_t kMbMessageSignature = 0x0302484D;

/// The handle of one open base. The application reads count, highest and kind directly;
/// everything else goes through the table.
struct MbArea {
    uint32_t signature = 0;     ///< kMbAreaSignature while live, 0 once freed
    uint16_t type = 0;          ///< Squish: open flags less 0x0080; JAM: 8; *.msg: 0
    uint32_t count = 0;         ///< number of messages now in the base
    uint32_t current = 0;       ///< the message last opened or moved to (per format)
    uint32_t highest = 0;       ///< Squish, JAM: = count; *.msg: the highest file number
    uint32_t highWater = 0;     ///< highest message already processed by the tosser
    uint8_t locked = 0;         ///< set while the caller holds the base lock
    uint8_t kind = 0;           ///< 0 netmail, 1 echomail, 3 local (JAM only)
    /// Opened for reading only, because the files refused writing (the permissions of another
    /// user's files, read-only media): every operation that would write fails with error 14.
    uint8_t readOnly = 0;
    MbAreaOps ops{};            ///< this handle's copy of its format's table
    void* state = nullptr;      ///< the format's private state
};

/// The handle of one open message. The rest of the state is the format's.
struct MbMessage {
    MbArea* area = nullptr;
    uint32_t signature = 0;     ///< kMbMessageSignature while live, 0 once closed
    void* state = nullptr;
};

// Open flags of MbOpenArea.
constexpr uint16_t kMbOpenMsgDir = 0x0001;  ///< a *.msg directory (neither of the next two)
constexpr uint16_t kMbOpenSquish = 0x0002;
constexpr uint16_t kMbOpenJam = 0x0008;
constexpr uint16_t kMbOpenEcho = 0x0080;    ///< echomail area (kind 1)
constexpr uint16_t kMbOpenLocal = 0x0100;   ///< JAM only: kind 3, no type bit, no addresses

// Open modes of MbOpenArea.
constexpr uint16_t kMbModeOpen = 0;          ///< existing base only
constexpr uint16_t kMbModeCreate = 1;        ///< new, empty base (an existing one is emptied)
constexpr uint16_t kMbModeOpenOrCreate = 2;  ///< open, creating when missing

// Modes of OpenMessage.
constexpr uint16_t kMsgCreate = 0;
constexpr uint16_t kMsgRead = 1;
constexpr uint16_t kMsgWrite = 2;
constexpr uint16_t kMsgReadWrite = 3;

// Message numbers with a meaning of their own in OpenMessage.
constexpr uint32_t kMbCurrent = 0xFFFFFFFF;
constexpr uint32_t kMbPrevious = 0xFFFFFFFE;
constexpr uint32_t kMbNext = 0xFFFFFFFD;

// Modes of IdToNumber.
constexpr uint16_t kIdExact = 0;
constexpr uint16_t kIdFollowing = 1;
constexpr uint16_t kIdPreceding = 2;

// MbLastError codes. Part of the layer's contract; never renumber.
enum : uint16_t {
    MB_OK = 0,
    MB_EBADHANDLE = 1,   ///< null handle or wrong signature
    MB_EDAMAGED = 2,     ///< base file damaged or unreadable
    MB_ENOMEM = 3,
    MB_EWRITE = 4,       ///< write or seek failure
    MB_ENOTFOUND = 5,    ///< base or message not found, number out of range
    MB_EBADARG = 6,
    MB_EOPENMSGS = 7,    ///< messages still open, area cannot be closed
    MB_ENOLOCK = 8,      ///< needs the base lock, which is not held
    MB_ELOCKED = 9,      ///< locked by another process
    MB_EMODE = 10,       ///< message opened in the wrong mode
    MB_EDELETED = 11,
    MB_ETOOLONG = 12,    ///< text longer than the space reserved
    /// The message's stored text cannot be read (a JAM base of headers only, a text file cut
    /// short). Left by TextLength and ReadMessage along with what they could give: the length and
    /// bytes of what follows the text (SEEN-BY and PATH kept in the header), as if the stored
    /// text were empty.
    MB_ENOTEXT = 13,
    MB_EREADONLY = 14,   ///< the base was opened for reading only
};

/// Set by every operation: 0 on success, else one of the codes above. Each thread has its own, so
/// a worker reading a base (an export, a search) never changes what the interface thread sees.
extern thread_local uint16_t MbLastError;
/// The system's error number (errno) behind the last failure when a system call failed (a write
/// on a full disk, a file the permissions refuse), else 0. Meaningful only right after a failure;
/// each thread has its own, as MbLastError.
extern thread_local int MbLastSysError;
/// The zone handed to MbStartup; *.msg stores no zones and uses it for both addresses.
extern uint16_t MbDefaultZone;

/// Starts the layer. record[0] interface level, [1] default zone; fills [2] with 1 and, for levels
/// 2..49, [3] with 2 and [4] with 0x0201. Registers an exit hook that closes every Squish area
/// still open. Always returns 0.
int16_t MbStartup(uint16_t record[5]);

/// Opens a base. `path` is the base name without extension (Squish, JAM) or the directory (*.msg).
/// Returns null with MbLastError set; a failed open leaves nothing open.
MbArea* MbOpenArea(const char* path, uint16_t mode, uint16_t flags);

/// 0 when `msg` is a live message of a live area; else error 1 and result 1.
int16_t MbCheckMessage(const MbMessage* msg);
/// 0 when `area` is a live area; else error 1 and result 1.
int16_t MbCheckArea(const MbArea* area);

// One wrapper per slot; each checks its handle (error 1) and calls the handle's table.
int16_t MbCloseArea(MbArea* area);
MbMessage* MbOpenMessage(MbArea* area, uint16_t mode, uint32_t number);
int16_t MbCloseMessage(MbMessage* msg);
uint32_t MbReadMessage(MbMessage* msg, MbHeader* header, uint32_t offset, uint32_t textBytes,
                       char* text, uint32_t ctrlBytes, char* ctrl);
int16_t MbWriteMessage(MbMessage* msg, uint16_t append, const MbHeader* header, const char* text,
                       uint32_t textLen, uint32_t totalLen, uint32_t ctrlLen, const char* ctrl);
int16_t MbDeleteMessage(MbArea* area, uint32_t number);
int16_t MbLockBase(MbArea* area);
int16_t MbUnlockBase(MbArea* area);
int16_t MbSeekText(MbMessage* msg, uint32_t offset);
uint32_t MbTellText(MbMessage* msg);
uint32_t MbNumberToId(MbArea* area, uint32_t number);
uint32_t MbIdToNumber(MbArea* area, uint32_t id, uint16_t mode);
uint32_t MbQueryHighWater(MbArea* area);
int16_t MbStoreHighWater(MbArea* area, uint32_t number);
uint32_t MbTextLength(MbMessage* msg);
uint32_t MbControlLength(MbMessage* msg);
uint32_t MbNextId(MbArea* area);
uint32_t MbNameHash(MbArea* area, uint32_t number);

/// The to-name hash: h = (h << 4) + lower(c) for each byte (A-Z folded); g = h & 0xF0000000;
/// when g != 0: h |= g >> 24, h |= g. Result h & 0x7FFFFFFF. Squish indexes on disk use this form.
uint32_t MbToNameHash(const char* name);

/// What the keys of MbReceiverKeys are.
enum class MbReceiverKeyKind {
    None,      ///< the base keeps no index of receivers (*.msg): every header must be read
    NameHash,  ///< MbToNameHash of the to-name (Squish's index, its Rcd bit left out)
    JamCrc,    ///< JamCrc32 of the to-name (JAM's index)
};

/// One key per message, for positions 1 ... count in order, taken from the base's own index
/// without reading any header, so that messages to a given name can be found cheaply. Equal keys
/// do not prove equal names: a caller confirms a match by reading the header. A base without such
/// an index gives kind None and no keys; an index that cannot be read gives None with
/// MbLastError set.
MbReceiverKeyKind MbReceiverKeys(MbArea* area, std::vector<uint32_t>& keys);
