// Fuzz entry of the pattern language: compile a fuzzed pattern and search a fuzzed text with it,
// in both case modes and both code pages, under a step budget small enough that a pattern with
// catastrophic backtracking shows up as a spent budget rather than a hang.
//
// Input form: a selector byte, the pattern up to the first NUL, the rest is the text.

#include <string>

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzInput.h"
#include "textedit/Regex.h"
#include "textedit/TextSearch.h"

namespace fuzzentry {

int Pattern(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t selector = in.Byte();
    std::string rest = in.Rest();
    size_t nul = rest.find('\0');
    std::string pattern = rest.substr(0, nul);
    std::string text = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    bool caseSensitive = selector & 1;
    TextCodePage codePage = selector & 2 ? TextCodePage::Cp1251 : TextCodePage::Cp866;

    FindSubstring(text, pattern, caseSensitive, codePage);
    RegexHandle compiled(RegexCompile(pattern.c_str()));
    if (!compiled)
        return 0;
    RegexBudget budget;
    budget.steps = 2'000'000;
    int captures[kRegexSlots];
    const int length = int(text.size());
    for (int from = 0; from <= length && !budget.exhausted;) {
        if (!RegexSearch(compiled.get(), text.data(), length, from, captures, caseSensitive, codePage, &budget))
            break;
        for (int slot = 0; slot < kRegexSlots; ++slot)
            if (captures[slot] < -1 || captures[slot] > length)
                __builtin_trap();  // a capture outside the text
        if (captures[0] < from || captures[64] < captures[0])
            __builtin_trap();
        from = captures[64] > captures[0] ? captures[64] : captures[0] + 1;
    }
    return 0;
}

}  // namespace fuzzentry
