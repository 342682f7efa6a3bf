// The commands of lorvanta-cli, one source file each. Each takes its invocation and returns the
// exit status; failures are raised as TFailure or TUsageError (Cli.h).
#pragma once

#include "cli/Cli.h"

namespace cli {

int RunAreas(TInvocation& inv);
int RunList(TInvocation& inv);
int RunPersonal(TInvocation& inv);
int RunRead(TInvocation& inv);
int RunDump(TInvocation& inv);
int RunPost(TInvocation& inv);
int RunDelete(TInvocation& inv);
int RunMark(TInvocation& inv);
int RunLastRead(TInvocation& inv);
int RunSearch(TInvocation& inv);
int RunExport(TInvocation& inv);
/// export --odbc (ExportDatabase.cpp), reached through RunExport.
int RunExportToDatabase(TInvocation& inv, const TArgs& args);
int RunNodelist(TInvocation& inv);
int RunDemo(TInvocation& inv);

}  // namespace cli
