// Fuzz entry of the template expander: a fuzzed template expanded over a reply to a small
// message, with the message macros and the commands ("set", "kludge") live.
//
// Input form: the template text.

#include <cstring>
#include <string>

#include "compose/ComposeEnv.h"
#include "compose/TemplateEngine.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzInput.h"
#include "model/EchoMessage.h"

namespace fuzzentry {

int Template(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    std::string text = in.Rest();
    TComposeEnv env;
    env.names = {"Ivan Petrov"};
    env.addresses = {TFidoAddr{2, 5020, 1, 0}};
    env.choose = [](size_t) { return size_t(0); };
    TEchoMessage source;
    std::strcpy(source.header.fromName, "Sergey Ivanov");
    std::strcpy(source.header.toName, "All");
    std::strcpy(source.header.subject, "Re: test");
    source.header.origAddr = {2, 5030, 2, 0};
    source.body = "Hello,\rquoted line\r";
    TEchoMessage message;
    TMacroContext context(env, message, &source);
    ExpandTemplate(text, context);
    return 0;
}

}  // namespace fuzzentry
