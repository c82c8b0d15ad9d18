// What the fuzzing harnesses of the table store and the templates share: a scratch folder of their
// own, the small table they work on, and the seed inputs, made by code from files
// the store writes itself (scripts/fuzz.sh puts them in the corpora; the replay
// build of the test suite runs them directly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzing {

// A folder for this process's files, made on first use and removed at exit.
const std::string& scratch();
void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
std::string readFile(const std::string& path);

// The table the index and edit harnesses run on (CUENTA C10, NOMBRE C30,
// FECHA D, IMPORTE N12,2, ACTIVO L, TC N10,5; kSampleRecords records, every seventh
// deleted),
// written at path; its bytes are the same every time.
constexpr int kSampleRecords = 40;
void makeSampleTable(const std::string& path);
// The key expressions of the seed indexes, from one-level trees to deep ones.
const std::vector<std::string>& sampleKeys();

// Seeds of each harness ("table", "index", "edit", "expr", "formula", "template", "proposal",
// "ubl", "check"; the templates over the sample table's fields and a header table's VAR30 and
// TITULO1; the tax files from the program's own golden files).
std::vector<std::string> seeds(const std::string& harness);

// The check harness's input: one or more files, each its name, a line feed and its bytes,
// separated by kFileSeparator. Writes them into a folder of their own (emptied first; a name is
// kept to 100 bytes, "/" and NUL made "_", "", "." and ".." made "_") and returns their paths.
constexpr char kFileSeparator = '\x1e';
std::vector<std::string> checkFiles(const std::uint8_t* data, std::size_t size);
std::string checkInput(const std::vector<std::pair<std::string, std::string>>& files);

// The edit harness's input: a script of at most kMaxOps operation bytes, then the
// index. The first byte is the number of operations (its low bits) and the form of
// the index: the index file itself, or, with kPatchForm, one byte choosing a sound
// index (soundIndexes) followed by patches of three bytes each (a little-endian
// offset into the file and the byte to put there).
constexpr std::size_t kMaxOps = 32;
constexpr std::uint8_t kPatchForm = 0x80;
std::string editInput(const std::string& ops, const std::string& index);
std::string patchInput(const std::string& ops, std::uint8_t which, const std::string& patches);
// The seed indexes over the sample table, one per key of sampleKeys(), and one with a
// FOR condition.
std::vector<std::string> soundIndexes();
// The index that a patch-form tail describes.
std::string patched(const std::vector<std::string>& sound, const std::uint8_t* tail, std::size_t size);

}  // namespace fuzzing
