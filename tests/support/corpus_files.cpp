/*
 * Finds message files on disk and reads their contents through libgsf alone. A GsfMessage opens
 * its file once and holds the root storage until it is destroyed; Children and Stream each walk
 * from that root with Entry and must release the entry they get. Failures carry no reason: a file
 * that does not open leaves root_ null, and both methods then return nullopt.
 */
#include "corpus_files.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>

#include <algorithm>
#include <cctype>

namespace corpus {

std::vector<std::filesystem::path> Messages(const std::filesystem::path &folder) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  // An absent folder sets error at once and gives an empty list. An error later in the walk ends
  // it and keeps the files found so far.
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (it->is_regular_file() && ext == ".msg") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

GsfMessage::GsfMessage(const std::string &path) {
  GError *error = nullptr;
  GsfInput *input = gsf_input_stdio_new(path.c_str(), &error);
  // Clearing also sets the pointer back to null, which GLib requires before it is passed to the
  // next call.
  g_clear_error(&error);
  if (input == nullptr) return;
  root_ = gsf_infile_msole_new(input, &error);
  g_clear_error(&error);
  g_object_unref(input);
}

GsfMessage::~GsfMessage() {
  if (root_ != nullptr) g_object_unref(root_);
}

namespace {

// The entry at `path` below `root` ("" is the root itself, with a reference
// of its own), or nullptr.
GsfInput *Entry(GsfInfile *root, const std::string &path) {
  // This reference lets the loop release each entry it leaves, the root included, without taking
  // away the one root_ holds.
  g_object_ref(root);
  GsfInput *entry = GSF_INPUT(root);
  std::size_t start = 0;
  while (entry != nullptr && start < path.size()) {
    // For "a/b" the first pass takes "a" and sets start to 2; the second finds no slash, takes "b"
    // up to the end and sets start to 4, which ends the loop.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, slash - start);
    GsfInput *child =
        GSF_IS_INFILE(entry) ? gsf_infile_child_by_name(GSF_INFILE(entry), name.c_str()) : nullptr;
    g_object_unref(entry);
    entry = child;
    start = slash + 1;
  }
  return entry;
}

}  // namespace

std::optional<std::vector<std::string>> GsfMessage::Children(const std::string &path) const {
  if (root_ == nullptr) return std::nullopt;
  GsfInput *entry = Entry(static_cast<GsfInfile *>(root_), path);
  if (entry == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> names;
  const int count = GSF_IS_INFILE(entry) ? gsf_infile_num_children(GSF_INFILE(entry)) : -1;
  if (count >= 0) {
    names.emplace();
    for (int i = 0; i < count; ++i) {
      const char *name = gsf_infile_name_by_index(GSF_INFILE(entry), i);
      if (name != nullptr) names->push_back(name);
    }
  }
  g_object_unref(entry);
  return names;
}

std::optional<std::string> GsfMessage::Stream(const std::string &name) const {
  if (root_ == nullptr || name.empty()) return std::nullopt;
  GsfInput *child = Entry(static_cast<GsfInfile *>(root_), name);
  if (child == nullptr) return std::nullopt;
  // Being an infile is not enough to make a storage, so the child count decides: a negative one
  // means a stream.
  if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
    g_object_unref(child);  // a storage
    return std::nullopt;
  }
  std::optional<std::string> bytes(std::in_place, static_cast<std::size_t>(gsf_input_size(child)),
                                   '\0');
  // An empty stream skips the read, so it gives an empty string and not nullopt.
  if (!bytes->empty() &&
      gsf_input_read(child, bytes->size(), reinterpret_cast<guint8 *>(bytes->data())) == nullptr) {
    bytes.reset();
  }
  g_object_unref(child);
  return bytes;
}

}  // namespace corpus
