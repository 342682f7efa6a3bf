// Starting the main window for the window tests.

#include "MainWindowStart.h"

#include "app/MainFrame.h"
#include "app/ProgramSettings.h"
#include "config/AreaDescriptions.h"

CMainFrame* ShowMainWindow(const std::string& dir, QSize size)
{
    LoadProgramSettings(dir);
    GlobalDescriptionFill().Wait();
    auto* frame = new CMainFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->resize(size);
    frame->show();
    return frame;
}
