/*
 * Lists the .msg files under a folder, and reads single streams of one such file through libgsf.
 * The constructor opens the compound file and keeps its root, or null when a step fails; Stream
 * then finds a child of that root by name, and the destructor releases the root.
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
  // An error ends the walk without an exception, and the files found so far are returned.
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
  // This also sets the pointer back to null, as the next call that takes it needs.
  g_clear_error(&error);
  if (input == nullptr) return;
  root_ = gsf_infile_msole_new(input, &error);
  g_clear_error(&error);
  g_object_unref(input);
}

GsfMessage::~GsfMessage() {
  if (root_ != nullptr) g_object_unref(root_);
}

std::optional<std::string> GsfMessage::Stream(const std::string &name) const {
  if (root_ == nullptr) return std::nullopt;
  GsfInput *child = gsf_infile_child_by_name(static_cast<GsfInfile *>(root_), name.c_str());
  if (child == nullptr) return std::nullopt;
  std::optional<std::string> bytes(std::in_place, static_cast<std::size_t>(gsf_input_size(child)),
                                   '\0');
  // An empty stream skips the read, whose null result would count as a failure.
  if (!bytes->empty() &&
      gsf_input_read(child, bytes->size(), reinterpret_cast<guint8 *>(bytes->data())) == nullptr) {
    bytes.reset();
  }
  g_object_unref(child);
  return bytes;
}

}  // namespace corpus
