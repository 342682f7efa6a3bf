// An area object of a worker thread's own over the base of an area of the program: the export
// and the search read messages off the interface thread, and must not share a base handle with
// the panes that keep reading the same area meanwhile.
#pragma once

#include <memory>

class TEchoArea;

/// A second, independent area object over `area`'s base (opened, never created). Null when the
/// base cannot be opened.
std::unique_ptr<TEchoArea> OpenWorkerArea(const TEchoArea& area);
