// Resolving AREA texts to area objects.

#include "config/AreaLookup.h"

#include <memory>

#include "model/EchoArea.h"
#include "platform/Ascii.h"
#include "platform/File.h"

namespace {

void DeleteArea(TEchoArea* area) { delete area; }

}  // namespace

const char* ToString(TAreaRefStatus status)
{
    switch (status) {
    case TAreaRefStatus::Ok: return "ok";
    case TAreaRefStatus::EmptyPath: return "no base path after the base kind";
    case TAreaRefStatus::BadType: return "the area type must be echo, net or local";
    }
    return "";
}

TAreaRefStatus ParseAreaRef(std::string_view text, TAreaRef& ref)
{
    static constexpr struct {
        std::string_view prefix;
        TAreaRef::Kind kind;
        int defaultType;
    } kPrefixes[] = {
        {"jam:", TAreaRef::Kind::Jam, 1},
        {"squish:", TAreaRef::Kind::Squish, 1},
        {"msg:", TAreaRef::Kind::MsgDir, 0},
    };
    ref = TAreaRef{};
    for (const auto& p : kPrefixes) {
        if (!platform::StartsWithIgnoringAsciiCase(text, p.prefix))
            continue;
        std::string_view rest = text.substr(p.prefix.size());
        ref.kind = p.kind;
        ref.typeCode = p.defaultType;
        // A path may hold commas of its own: only a type word after the last one is taken, and
        // a last part that is clearly a path (it holds a separator) stays with the path.
        const size_t comma = rest.rfind(',');
        if (comma != std::string_view::npos) {
            const std::string_view type = rest.substr(comma + 1);
            if (platform::EqualIgnoringAsciiCase(type, "echo"))
                ref.typeCode = TEchoArea::kEchomail;
            else if (platform::EqualIgnoringAsciiCase(type, "net"))
                ref.typeCode = TEchoArea::kNetmail;
            else if (platform::EqualIgnoringAsciiCase(type, "local"))
                ref.typeCode = TEchoArea::kLocal;
            else if (type.find('/') == std::string_view::npos)
                return TAreaRefStatus::BadType;
            if (type.find('/') == std::string_view::npos)
                rest = rest.substr(0, comma);
        }
        if (rest.empty())
            return TAreaRefStatus::EmptyPath;
        ref.path = std::string(rest);
        return TAreaRefStatus::Ok;
    }
    ref.kind = TAreaRef::Kind::Tag;
    ref.tag = std::string(text);
    return TAreaRefStatus::Ok;
}

TEchoArea* FindAreaByTag(const TSettings& settings, std::string_view tag)
{
    for (const TEchoAreaPtr& area : settings.areas)
        if (platform::EqualIgnoringAsciiCase(area->Tag(), tag))
            return area.get();
    return nullptr;
}

TEchoAreaPtr OpenDirectArea(const TAreaRef& ref, const TFidoAddr& address)
{
    const uint32_t zoneNet = address.zone | (uint32_t(address.net) << 16);
    const uint32_t nodePoint = address.node | (uint32_t(address.point) << 16);
    uint16_t flags = 0;
    std::string path = ref.path;
    switch (ref.kind) {
    case TAreaRef::Kind::Jam: flags = kMbOpenJam; break;
    case TAreaRef::Kind::Squish: flags = kMbOpenSquish; break;
    case TAreaRef::Kind::MsgDir:
        flags = kMbOpenMsgDir;
        if (path.back() != '/')
            path += '/';
        break;
    case TAreaRef::Kind::Tag: MbLastError = MB_EBADARG; return TEchoAreaPtr(nullptr, DeleteArea);
    }
    // The readers of the configuration mark netmail areas with the local bit and all others as
    // echomail; a base named here gets the same flags.
    // Netmail opens without the local flag so that JAM netmail keeps its address subfields.
    if (ref.typeCode != TEchoArea::kNetmail)
        flags |= kMbOpenEcho;
    if (ref.kind == TAreaRef::Kind::MsgDir && !platform::DirectoryExists(path)) {
        MbLastError = MB_ENOTFOUND;
        MbLastSysError = 0;
        return TEchoAreaPtr(nullptr, DeleteArea);
    }
    std::unique_ptr<TEchoArea> area;
    const std::string tag = platform::FileNameOf(ref.path);
    switch (ref.kind) {
    case TAreaRef::Kind::Jam:
        area = std::make_unique<TJamEchoArea>(tag, path, flags, kMbModeOpen, zoneNet, nodePoint, "", "", ref.typeCode);
        break;
    case TAreaRef::Kind::Squish:
        area = std::make_unique<TSqEchoArea>(tag, path, flags, kMbModeOpen, zoneNet, nodePoint, "", "", ref.typeCode);
        break;
    default:
        area = std::make_unique<TMsgEchoArea>(tag, path, flags, kMbModeOpen, zoneNet, nodePoint, "", "", ref.typeCode);
        break;
    }
    if (!area->Base())
        return TEchoAreaPtr(nullptr, DeleteArea);
    return TEchoAreaPtr(area.release(), DeleteArea);
}
