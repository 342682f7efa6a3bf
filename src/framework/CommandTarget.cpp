// The default command target knows no command.

#include "framework/CommandTarget.h"

namespace framework {

bool CCommandTarget::OnCommand(unsigned) { return false; }

bool CCommandTarget::OnUpdateCommand(TCmdUI&) { return false; }

}  // namespace framework
