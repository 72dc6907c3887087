// The list of messages to render: PATH operands expanded into files, each with
// the name its output gets under -o.
#ifndef MSGVIEW_CLI_INPUTS_H
#define MSGVIEW_CLI_INPUTS_H

#include <string>
#include <string_view>
#include <vector>

#include "msgview/error.h"

namespace msgview::cli {

struct Input {
  std::string path;        // the file to open; also what messages show
  std::string outputStem;  // relative output path without extension: "a/b/note"
  Error error;             // set when the input already failed
};

// True for a file name ending in ".msg" or ".oft" (an Outlook template, the
// same format) in any case.
bool HasMsgExtension(std::string_view name);

// The output stem of a file operand: its relative folders and name without the
// .msg or .oft extension when the path is relative and has no ".." component (empty
// and "." components dropped), else the file name alone.
std::string FileOperandStem(std::string_view path);

// Appends the inputs of one PATH operand: a file, or every *.msg file below a
// folder (sorted by name at each level, symbolic links to folders not
// followed). Problems become inputs with an error line: a missing path, an
// unreadable folder, a folder with no .msg files.
void ExpandOperand(const std::string &operand, std::vector<Input> *inputs);

// Marks inputs whose output path is already taken by an earlier input.
// `extension` is the format's file extension, or empty when each input's
// output is a folder named by its stem.
void MarkOutputCollisions(std::string_view extension, std::vector<Input> *inputs);

// Reads one path per line ("\n"-separated, empty lines skipped) from `file`,
// or standard input for "-". False with *error set when it cannot be read
// (kIo, its detail naming the list: "FILE: REASON").
bool ReadPathList(const std::string &file, std::vector<std::string> *paths, Error *error);

}  // namespace msgview::cli

#endif  // MSGVIEW_CLI_INPUTS_H
