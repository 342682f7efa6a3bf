// Making new messages from templates.

#include "compose/MessageFactory.h"

#include <cstring>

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

}  // namespace

std::unique_ptr<TEchoMessage> MessageFromTemplate(TEchoArea& area, const TAreaGroup& group, int templateIndex,
                                                  const TFidoAddr& fromAddr, const TFidoAddr& toAddr,
                                                  const TEchoMessage* source, const TComposeEnv& env)
{
    if (!area.Base() || !HasTemplate(templateIndex, env))
        return nullptr;
    auto msg = area.NewMessage(SenderName(group, env), fromAddr, env.addresses, toAddr);
    CopyField(msg->header.toName, sizeof msg->header.toName, group.whoTo);
    msg->header.written = DosStampNow();
    ApplyTemplate(*msg, group, templateIndex, source, env);
    return msg;
}

std::unique_ptr<TEchoMessage> NewMessageFromTemplate(TEchoArea& area, const TAreaGroup& group,
                                                     int templateIndex, const TComposeEnv& env)
{
    return MessageFromTemplate(area, group, templateIndex, area.Address(), TFidoAddr{}, nullptr, env);
}

std::unique_ptr<TEchoMessage> ReplyFromTemplate(TEchoArea& area, const TAreaGroup& group, const TEchoMessage& parent,
                                                bool withReply, int templateIndex, const TComposeEnv& env)
{
    if (!area.Base() || !HasTemplate(templateIndex, env))
        return nullptr;
    const TUserIdentity user{{SenderName(group, env)}, env.addresses};
    auto msg = area.NewReply(parent, withReply, user);
    msg->header.written = DosStampNow();
    ApplyTemplate(*msg, group, templateIndex, &parent, env);
    return msg;
}

std::unique_ptr<TEchoMessage> ForwardFromTemplate(TEchoArea& area, const TAreaGroup& group,
                                                  const TEchoMessage& source, const TComposeEnv& env)
{
    return MessageFromTemplate(area, group, kTemplateForward, area.Address(), TFidoAddr{}, &source, env);
}

std::unique_ptr<TEchoMessage> ReadConfirmation(TEchoArea& area, const TAreaGroup& group,
                                               const TEchoMessage& source, const TComposeEnv& env)
{
    // The receipt goes back to the one who asked for it, under the name they wrote with, so the
    // group's usual addressee ("All" in echomail) does not apply.
    TAreaGroup toSender = group;
    toSender.whoTo = std::string(source.header.fromName, strnlen(source.header.fromName, sizeof source.header.fromName));
    return MessageFromTemplate(area, toSender, kTemplateConfirm, area.Address(), source.header.origAddr, &source, env);
}
