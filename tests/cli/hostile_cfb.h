// Compound files with hostile directories: storages nested very deep, a long
// chain of siblings, a storage with very many children. The damage tests'
// writer (tests/cfbdamage) lays each file out and its entries are then
// linked as the shape wants. Every entry is an empty stream or storage; the
// files are valid otherwise (header, DIFAT, FAT and directory chains all
// sound).
#ifndef MSGVIEW_TESTS_CLI_HOSTILE_CFB_H
#define MSGVIEW_TESTS_CLI_HOSTILE_CFB_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostile {

// `depth` storages, each the only child of the one above it.
std::string NestedStorages(std::size_t depth);
// `count` streams under the root, each the right sibling of the one before.
std::string SiblingChain(std::size_t count);
// `count` streams under the root in a balanced, ordered tree.
std::string ManySiblings(std::size_t count);
// `storages` storages under the root, each holding `children` streams, every
// tree balanced and ordered.
std::string ManyStorages(std::size_t storages, std::size_t children);

// Sets the declared size of the directory entry named `name` (ASCII) in the
// compound file `bytes` (its FAT listed in the header). False when there is
// no such entry.
bool SetStreamSize(std::string *bytes, const std::string &name, std::uint32_t size);

}  // namespace hostile

#endif  // MSGVIEW_TESTS_CLI_HOSTILE_CFB_H
