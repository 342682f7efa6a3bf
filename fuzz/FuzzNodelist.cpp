// Fuzz entries of the nodelist layer: compiling a fuzzed nodelist (then sorting, looking names and
// addresses up, writing the index and loading it back), and loading a fuzzed index file.
//
// Input forms:
//   NodelistCompile  the nodelist file
//   IndexLoad        the index file

#include <string>

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzInput.h"
#include "nodelist/NodeLookup.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodelistIndex.h"

namespace fuzzentry {
namespace {

void LookUp(const nodelist::TNodelistIndex& index)
{
    for (const char* name : {"", "a", "Sysop", "\xC8\xE2\xE0\xED"})
        for (bool prefix : {false, true})
            nodelist::FindNodeByName(index, name, false, prefix);
    nodelist::FindNodeByAddress(index, TFidoAddr{2, 5020, 1, 0});
    if (!index.records.empty()) {
        const nodelist::TNodeRecord& last = index.records.back();
        nodelist::FindNodeByAddress(index, last.addr);
    }
}

}  // namespace

int NodelistCompile(const uint8_t* data, size_t size)
{
    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    FuzzInput in(data, size);
    dir.Write("NODELIST.001", in.Rest());
    nodelist::TNodelistIndex index;
    index.nodelistPath = dir.Path() + "/";
    index.ndlPath = dir.File("lorvanta.ndl");
    index.sources.push_back(nodelist::MakeNodelistSource(index, "NODELIST.*", TFidoAddr{2, 5020, 0, 0}));
    if (nodelist::CompileNodelist(index, 0, nullptr) != nodelist::TCompileStatus::Compiled)
        return 0;
    size_t compiled = index.records.size();
    if (nodelist::WriteIndexFile(index, nullptr) != nodelist::TIndexWriteStatus::Written)
        __builtin_trap();  // the folder is ours and writable
    LookUp(index);
    nodelist::TNodelistIndex loaded;
    loaded.nodelistPath = index.nodelistPath;
    nodelist::LoadIndexFile(loaded, index.ndlPath, {});
    if (loaded.records.size() != compiled)
        __builtin_trap();  // what was written must load back whole
    return 0;
}

int IndexLoad(const uint8_t* data, size_t size)
{
    ScratchDir& dir = ScratchDir::Get();
    dir.Reset();
    FuzzInput in(data, size);
    dir.Write("lorvanta.ndl", in.Rest());
    nodelist::TNodelistIndex index;
    index.nodelistPath = dir.Path() + "/";
    nodelist::LoadIndexFile(index, dir.File("lorvanta.ndl"), {"NODELIST.*"});
    LookUp(index);
    return 0;
}

}  // namespace fuzzentry
