// The reply chain a message belongs to, as a tree: its root found by following the reply-to links
// upwards, then every reply below it that the area's reply links lead to. Loops in damaged or
// hostile links end the walk instead of repeating it, and each message stands in the tree once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TEchoArea;
class TEchoMessage;

/// One message of the tree.
struct TChainNode {
    uint32_t number = 0;   ///< position in the area
    std::string fromName;  ///< as stored (the base's code page)
    bool read = false;     ///< the area's read mark
    int parent = -1;       ///< index of the parent node, -1 for the root
};

struct TReplyChain {
    /// The nodes in depth-first order: the root first, each node before its replies, the replies
    /// in the order the area lists them. Empty when no root could be read.
    std::vector<TChainNode> nodes;
    /// The node of the message the walk started from, -1 when it is not in the tree.
    int startNode = -1;
};

/// The tree of `start`'s chain in `area`. The root: from `start`, each reply-to id is mapped to
/// its message and that message read, until an id maps to nothing, a message cannot be read, or a
/// message would be visited a second time. Replies whose ids map to nothing or cannot be read are
/// left out with their replies; a message already in the tree is not added again.
TReplyChain BuildReplyChain(TEchoArea& area, const TEchoMessage& start);
