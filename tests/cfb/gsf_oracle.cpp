/*
 * Runs libgsf on compound files, so that tests can hold its view against another reader's. Both
 * read functions wrap their source in a GsfInput and hand it to ReadInput, which copies the
 * children into plain structs; Write goes the other way through WriteChildren. Warnings are told
 * from a process-wide count of log messages, which grows only once QuietLog has installed the
 * handler, so call that before reading.
 */
#include "gsf_oracle.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

namespace gsforacle {
namespace {

int logged = 0;

void CountMessage(const gchar *, GLogLevelFlags, const gchar *, gpointer) { ++logged; }

Contents ReadInput(GsfInput *input) {
  Contents contents;
  if (input == nullptr) return contents;
  GError *error = nullptr;
  GsfInfile *infile = gsf_infile_msole_new(input, &error);
  // The infile holds its own reference, so ours is dropped here, on success and failure alike.
  g_object_unref(input);
  if (infile == nullptr) {
    if (error != nullptr) g_error_free(error);
    return contents;
  }
  contents.opened = true;
  int count = gsf_infile_num_children(infile);
  for (int i = 0; i < count; ++i) {
    Child child;
    const char *name = gsf_infile_name_by_index(infile, i);
    child.name = name != nullptr ? name : "";
    // Taken before the child is opened, so that messages from opening and from reading both count
    // as its warning.
    const int logged_before = logged;
    GsfInput *in = gsf_infile_child_by_index(infile, i);
    if (in != nullptr) {
      // A stream can be a GsfInfile here too; its child count is -1, while a storage has 0 or
      // more.
      child.storage = GSF_IS_INFILE(in) && gsf_infile_num_children(GSF_INFILE(in)) >= 0;
      if (!child.storage) {
        gsf_off_t size = gsf_input_size(in);
        child.bytes.resize(static_cast<std::size_t>(size));
        child.read = size == 0 || gsf_input_read(in, static_cast<std::size_t>(size),
                                                 child.bytes.data()) != nullptr;
      }
      g_object_unref(in);
    }
    child.warned = logged > logged_before;
    contents.children.push_back(std::move(child));
  }
  g_object_unref(infile);
  return contents;
}

void WriteChildren(GsfOutfile *parent, const std::vector<Spec> &children) {
  for (const Spec &spec : children) {
    GsfOutput *out = gsf_outfile_new_child(parent, spec.name.c_str(), spec.storage);
    if (spec.storage) {
      WriteChildren(GSF_OUTFILE(out), spec.children);
    } else if (!spec.data.empty()) {
      gsf_output_write(out, spec.data.size(), spec.data.data());
    }
    gsf_output_close(out);
    g_object_unref(out);
  }
}

}  // namespace

Contents ReadMemory(const std::uint8_t *data, std::size_t size) {
  // FALSE leaves the buffer with the caller; it is needed only until ReadInput returns.
  return ReadInput(gsf_input_memory_new(data, static_cast<gsf_off_t>(size), FALSE));
}

Contents ReadFile(const std::string &path) {
  GError *error = nullptr;
  GsfInput *input = gsf_input_stdio_new(path.c_str(), &error);
  if (error != nullptr) g_error_free(error);
  return ReadInput(input);
}

std::vector<std::uint8_t> Write(const std::vector<Spec> &children, unsigned sector_size) {
  GsfOutput *sink = gsf_output_memory_new();
  GsfOutfile *root = gsf_outfile_msole_new_full(sink, sector_size, 64);
  WriteChildren(root, children);
  // Closing the root completes the file's tables and directory, so the bytes are taken only after
  // it, and copied before the sink that owns them is released.
  gsf_output_close(GSF_OUTPUT(root));
  g_object_unref(root);
  const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
  std::vector<std::uint8_t> file(bytes, bytes + gsf_output_size(sink));
  g_object_unref(sink);
  return file;
}

void QuietLog() { g_log_set_default_handler(CountMessage, nullptr); }
int LoggedMessages() { return logged; }

}  // namespace gsforacle
