// Making new messages from templates: a new message, a reply (in the same area with a reply link,
// or in another area without one), a forward and a read confirmation. The windows and the
// command-line tool call these; saving the result is the caller's (TEchoMessage::Save).
//
// Every message made here is written in the group's outgoing set (CP866 or UTF-8); a message it
// answers or forwards is read in its own set and recoded into that one, and where it has
// characters the outgoing set lacks, their count is added to `*unmapped` (when given), so that the
// caller can offer UTF-8 or warn. Every message made here comes from the area's group: its sender is the group's sysop (the
// user's first name when the group names none) and, unless the kind says otherwise, its addressee
// the group's whoTo; its date is the present moment until saving stamps it again.
#pragma once

#include <cstddef>
#include <memory>

#include "compose/ComposeEnv.h"
#include "config/AreaGroup.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

/// Standard template kinds.
constexpr int kTemplateNew = 0;
constexpr int kTemplateReply = 1;
constexpr int kTemplateForward = 2;
constexpr int kTemplateReplyOther = 3;
constexpr int kTemplateExport = 4;
constexpr int kTemplateConfirm = 5;

/// A new message in `area` (whose group is `group`) from template `templateIndex`, sent from
/// `fromAddr` (in netmail the user's address that suits `toAddr` is taken instead, as the area
/// chooses it) to `toAddr`, with `source` as the message the template's "orig" macros see (may be
/// null). Null when the area has no open base or there is no template `templateIndex`.
std::unique_ptr<TEchoMessage> MessageFromTemplate(TEchoArea& area, const TAreaGroup& group, int templateIndex,
                                                  const TFidoAddr& fromAddr, const TFidoAddr& toAddr,
                                                  const TEchoMessage* source, const TComposeEnv& env,
                                                  size_t* unmapped = nullptr);

/// A new message from template `templateIndex` (0, or an extra template from 6 on) at the area's
/// own address, to no address, without a source message.
std::unique_ptr<TEchoMessage> NewMessageFromTemplate(TEchoArea& area, const TAreaGroup& group,
                                                     int templateIndex, const TComposeEnv& env);

/// A reply in `area` to `parent`: to the parent's sender and origin, with the parent's subject,
/// and with `withReply` linked to it (replyTo and a REPLY kludge with the parent's MSGID; only
/// meaningful when `area` is the parent's own area). The text comes from `templateIndex`
/// (kTemplateReply, or kTemplateReplyOther for a reply in another area). Null when the area has
/// no open base or there is no such template.
std::unique_ptr<TEchoMessage> ReplyFromTemplate(TEchoArea& area, const TAreaGroup& group, const TEchoMessage& parent,
                                                bool withReply, int templateIndex, const TComposeEnv& env,
                                                size_t* unmapped = nullptr);

/// A forward of `source` into `area` from the forward template, at the area's own address, to no
/// address.
std::unique_ptr<TEchoMessage> ForwardFromTemplate(TEchoArea& area, const TAreaGroup& group,
                                                  const TEchoMessage& source, const TComposeEnv& env,
                                                  size_t* unmapped = nullptr);

/// The read confirmation of `source` (a message with a return-receipt request) in `area`, from the
/// read-receipt template: from the area's own address to the sender of `source` at its origin.
std::unique_ptr<TEchoMessage> ReadConfirmation(TEchoArea& area, const TAreaGroup& group,
                                               const TEchoMessage& source, const TComposeEnv& env);
