// Lorvanta: a FidoNet mail reader and editor.

#include "app/LorvantaApp.h"

int main(int argc, char** argv)
{
    CLorvantaApp app(argc, argv);
    if (!app.InitInstance())
        return 1;
    return app.exec();
}
