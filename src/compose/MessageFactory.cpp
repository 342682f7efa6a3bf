// Making new messages from templates.

#include "compose/MessageFactory.h"

#include <cstring>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "compose/OutgoingCharset.h"
#include "compose/TemplateEngine.h"
#include "msgbase/Control.h"

namespace {

std::string SenderName(const TAreaGroup& group, const TComposeEnv& env)
{
    if (!group.sysop.empty())
        return group.sysop;
    return env.names.empty() ? std::string() : env.names.front();
}

bool HasTemplate(int index, const TComposeEnv& env) { return index >= 0 && size_t(index) < env.templates.size(); }

// The group's outgoing set: CP866 unless it names UTF-8.
int OutgoingSet(const TAreaGroup& group) { return group.outCharset == charset::kUtf8 ? charset::kUtf8 : charset::kCp866; }

}  // namespace

std::unique_ptr<TEchoMessage> MessageFromTemplate(TEchoArea& area, const TAreaGroup& group, int templateIndex,
                                                  const TFidoAddr& fromAddr, const TFidoAddr& toAddr,
                                                  const TEchoMessage* source, const TComposeEnv& env,
                                                  size_t* unmapped)
{
    if (!area.Base() || !HasTemplate(templateIndex, env))
        return nullptr;
    const int set = OutgoingSet(group);
    const TAreaGroup inSet = GroupInCharset(group, set);
    const std::string sender = charset::ConvertText(SenderName(group, env), charset::kCp866, set);
    auto msg = area.NewMessage(sender, fromAddr, env.addresses, toAddr);
    msg->textSet = set;
    CopyHeaderField(msg->header.fromName, sizeof msg->header.fromName, sender, set);
    CopyHeaderField(msg->header.toName, sizeof msg->header.toName, inSet.whoTo, set);
    msg->header.written = DosStampNow();
    if (source) {
        const auto seen = SourceInCharset(*source, env, set, unmapped);
        ApplyTemplate(*msg, inSet, templateIndex, seen.get(), env);
    } else {
        ApplyTemplate(*msg, inSet, templateIndex, nullptr, env);
    }
    return msg;
}

std::unique_ptr<TEchoMessage> NewMessageFromTemplate(TEchoArea& area, const TAreaGroup& group,
                                                     int templateIndex, const TComposeEnv& env)
{
    return MessageFromTemplate(area, group, templateIndex, area.Address(), TFidoAddr{}, nullptr, env);
}

std::unique_ptr<TEchoMessage> ReplyFromTemplate(TEchoArea& area, const TAreaGroup& group, const TEchoMessage& parent,
                                                bool withReply, int templateIndex, const TComposeEnv& env,
                                                size_t* unmapped)
{
    if (!area.Base() || !HasTemplate(templateIndex, env))
        return nullptr;
    const int set = OutgoingSet(group);
    const auto seen = SourceInCharset(parent, env, set, unmapped);
    const std::string sender = charset::ConvertText(SenderName(group, env), charset::kCp866, set);
    auto msg = area.NewReply(*seen, withReply, TUserIdentity{{sender}, env.addresses});
    msg->textSet = set;
    CopyHeaderField(msg->header.fromName, sizeof msg->header.fromName, sender, set);
    msg->header.written = DosStampNow();
    ApplyTemplate(*msg, GroupInCharset(group, set), templateIndex, seen.get(), env);
    return msg;
}

std::unique_ptr<TEchoMessage> ForwardFromTemplate(TEchoArea& area, const TAreaGroup& group,
                                                  const TEchoMessage& source, const TComposeEnv& env,
                                                  size_t* unmapped)
{
    return MessageFromTemplate(area, group, kTemplateForward, area.Address(), TFidoAddr{}, &source, env, unmapped);
}

std::unique_ptr<TEchoMessage> ReadConfirmation(TEchoArea& area, const TAreaGroup& group,
                                               const TEchoMessage& source, const TComposeEnv& env)
{
    // The receipt goes back to the one who asked for it, under the name they wrote with, so the
    // group's usual addressee ("All" in echomail) does not apply.
    const std::string sender(source.header.fromName, strnlen(source.header.fromName, sizeof source.header.fromName));
    TAreaGroup toSender = group;
    toSender.whoTo = sender;
    auto msg = MessageFromTemplate(area, toSender, kTemplateConfirm, area.Address(), source.header.origAddr, &source, env);
    // The name is the source's own, in the source's set.
    if (msg)
        CopyHeaderField(msg->header.toName, sizeof msg->header.toName,
                        charset::ConvertText(sender, SourceCharset(source, env), msg->textSet), msg->textSet);
    return msg;
}
