// Placeholder until this format is carried out: opening fails cleanly with error 5.
#include "msgbase/MsgbaseInternal.h"

MbArea* SquishOpenArea(const char*, uint16_t, uint16_t)
{
    MB_FAIL(MB_ENOTFOUND);
    return nullptr;
}
void SquishCloseAll() {}
