// Composing a message whose outgoing set is CP866 from one with characters CP866 cannot hold (an
// answer quoting a UTF-8 message): before any of them becomes '?', the user is asked whether the
// message is to be written in UTF-8 instead.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "config/AreaGroup.h"

class QWidget;
class TEchoMessage;

/// Makes a message with `make` for `group`; when the group writes CP866 and `make` counts
/// characters that set lacks, asks (strings-file key CHARSLOST, with the count) and, on yes, makes
/// it again for UTF-8. No makes no change: the message keeps the plain forms and '?'. Returns what
/// `make` returned last.
std::unique_ptr<TEchoMessage> ComposeOfferingUtf8(
    QWidget* owner, TAreaGroup group,
    const std::function<std::unique_ptr<TEchoMessage>(const TAreaGroup& group, size_t* unmapped)>& make);
