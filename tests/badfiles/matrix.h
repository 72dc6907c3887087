// The bad-file matrix's messages, shared by the tests that run it through
// msgview in each output form: good messages with their exact text
// rendering, and every kind of damaged or unreadable input with the exact
// line msgview gives for it.
#ifndef MSGFILTER_TESTS_BADFILES_MATRIX_H
#define MSGFILTER_TESTS_BADFILES_MATRIX_H

#include <msgfixture/builder.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace badfiles {

struct GoodFile {
  std::string path;  // relative to the workspace
  std::string text;  // the exact text rendering
};

struct BadFile {
  std::string path;  // relative to the workspace
  std::string line;  // the exact standard error line, without the path and ": "
  // Standard output: empty, unless the damage shows only once the message
  // is being rendered (then the fields before it; -o still writes nothing).
  std::string partial = "";
  // The path as standard error shows it, when that differs: control bytes
  // and bytes that are not UTF-8 as \xHH, a backslash as \\, so that a
  // name cannot break the line or drive the terminal, nor look like another.
  std::string shownPath = "";
  std::string Shown() const { return shownPath.empty() ? path : shownPath; }
};

// A name with spaces, both quotes, UTF-8 and a byte that is not UTF-8.
extern const std::string kOddStem;

msgfixture::MessageBuilder Note();
extern const char kNoteText[];
msgfixture::MessageBuilder Appointment();
extern const char kAppointmentText[];
msgfixture::MessageBuilder Contact();
extern const char kContactText[];

// Writes `builder` at `path` (making its folders) and returns the bytes.
std::string Written(const msgfixture::MessageBuilder &builder, const std::string &path);

// Writes the matrix into `ws`: the good files below good/, the bad ones below
// bad/ (and scratch copies below scratch/), in the order the tests run them.
void WriteMatrix(const e2e::ScratchDir &ws, std::vector<GoodFile> *goods,
                 std::vector<BadFile> *bads);

// Writes bad/directory-tree-loop.msg: the note of scratch/, with the entry
// where every lookup starts naming itself as its right sibling, so that the
// tree loops on the way to the property stream. Returns its path.
std::string WriteTreeLoop(const e2e::ScratchDir &ws);

// A note with `count` embedded-message attachments whose embedded messages'
// storages all hold the root's children: the directory is a graph in which
// each embedded message is the whole note again, attachments and all.
std::string SharedStorageNote(int count);
// A note with `count` by-value attachments whose data streams all hold the
// first one's `size` bytes: streams that share sectors (in the FAT from 4096
// bytes on, in the mini FAT below).
std::string SharedStreamNote(int count, size_t size);

}  // namespace badfiles

#endif
