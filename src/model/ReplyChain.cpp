// Walking reply links up to the root and down through the replies.

#include "model/ReplyChain.h"

#include <cstring>
#include <unordered_set>

#include "model/EchoArea.h"
#include "model/EchoMessage.h"

namespace {

std::string FromNameOf(const MbHeader& h)
{
    return std::string(h.fromName, strnlen(h.fromName, sizeof h.fromName));
}

}  // namespace

TReplyChain BuildReplyChain(TEchoArea& area, const TEchoMessage& start)
{
    TReplyChain chain;
    // Up to the root. The start message is the first one visited.
    uint32_t rootNumber = start.number;
    MbHeader rootHeader = start.header;
    std::unordered_set<uint32_t> visited{start.number};
    for (;;) {
        const uint32_t parent = area.NumberOfId(rootHeader.replyTo);
        if (parent == 0 || visited.count(parent))
            break;
        MbHeader h{};
        if (!area.ReadHeaderInto(parent, h))
            break;
        visited.insert(parent);
        rootNumber = parent;
        rootHeader = h;
    }
    // The root is read from the base again, as every other node is: a start message that is not
    // (or no longer) in the base gives no tree.
    MbHeader h{};
    if (rootNumber == 0 || !area.ReadHeaderInto(rootNumber, h))
        return chain;

    // Down, depth first, with an explicit stack: a chain may be thousands of messages deep.
    std::unordered_set<uint32_t> inTree{rootNumber};
    struct Pending {
        uint32_t number;
        MbHeader header;
        int parent;
    };
    std::vector<Pending> stack{{rootNumber, h, -1}};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        const int index = int(chain.nodes.size());
        chain.nodes.push_back({p.number, FromNameOf(p.header), area.ReadMark(p.header), p.parent});
        if (p.number == start.number)
            chain.startNode = index;
        std::vector<uint32_t> ids;
        area.CollectReplies(p.header, ids);
        std::vector<Pending> children;
        for (uint32_t id : ids) {
            const uint32_t number = area.NumberOfId(id);
            if (number == 0 || inTree.count(number))
                continue;
            MbHeader ch{};
            if (!area.ReadHeaderInto(number, ch))
                continue;
            inTree.insert(number);
            children.push_back({number, ch, index});
        }
        // Pushed in reverse so that the first reply comes off the stack first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    return chain;
}
