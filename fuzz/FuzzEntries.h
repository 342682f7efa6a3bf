// Entry points of the fuzz targets. Each takes arbitrary bytes, builds from them what its target
// reads (base files in a scratch folder, a configuration file, a text) and drives the code under
// test over it. The libFuzzer drivers of this folder and the regression tests that replay saved
// inputs call these same functions, so a saved input replays exactly what the fuzzer ran.
//
// Every entry returns 0. A crash, a sanitizer report or a hang is the finding; the entries assert
// nothing about results, except where a result could only come from reading outside the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzentry {

using Entry = int (*)(const uint8_t* data, size_t size);

// Message bases (lv_fuzz_msgbase). The input is split into the base's files, see FuzzInput.h.
int JamBase(const uint8_t* data, size_t size);     ///< .jhr, .jdx, .jdt; open, read every message
int SquishBase(const uint8_t* data, size_t size);  ///< .sqd, .sqi; open, read every message
int MsgDir(const uint8_t* data, size_t size);      ///< numbered *.msg files; open, read every message
int ControlText(const uint8_t* data, size_t size); ///< kludge lines <-> control string, field look-up
int DateText(const uint8_t* data, size_t size);    ///< FTS-0001 date text -> stamp and back

// Tosser configurations (lv_fuzz_config): the input is the configuration file.
int SquishConfig(const uint8_t* data, size_t size);
int HptConfig(const uint8_t* data, size_t size);   ///< the input may include itself and siblings
int AreasBbs(const uint8_t* data, size_t size);
int FastechoConfig(const uint8_t* data, size_t size);

// Nodelists (lv_fuzz_nodelist).
int NodelistCompile(const uint8_t* data, size_t size);  ///< the input is one nodelist file
int IndexLoad(const uint8_t* data, size_t size);        ///< the input is a compiled index file

// The message model (lv_fuzz_model), see FuzzModel.cpp.
int MessageSave(const uint8_t* data, size_t size);  ///< text and kludges saved in a new base, read back
int JamArea(const uint8_t* data, size_t size);      ///< JAM base and .jlr; headers rewritten in place

// Patterns, templates and quoting.
int Pattern(const uint8_t* data, size_t size);    ///< (lv_fuzz_textedit) pattern NUL text
int Template(const uint8_t* data, size_t size);   ///< (lv_fuzz_compose) template text
int QuoteText(const uint8_t* data, size_t size);  ///< (lv_fuzz_compose) author's name, text

/// The saved inputs of one target: the regular files of `folder`, sorted by name (none when the
/// folder is missing). The regression tests replay these through the entries above.
std::vector<std::string> SavedInputs(const std::string& folder);

/// Packs files into the input form the base entries split again (for seed corpora):
/// each part but the last is preceded by its length as u32 LE.
std::string PackParts(const std::vector<std::string>& parts);

}  // namespace fuzzentry
