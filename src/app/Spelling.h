// Spelling in the editor windows: each editor view gets the spelling layer with the dictionaries
// of its area's group (or the default ones), shared by every view of the same languages.
#pragma once

class CEditWnd;
class TEchoArea;

/// Attaches the spelling layer to `view`, an editor of a message of `area` (may be null), when
/// spelling is on. A dictionary that is not installed is reported once per run.
void AttachSpelling(CEditWnd& view, const TEchoArea* area);
