// The host's storage over libgsf's compound-file reader.
#include <cfb/open_file.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-proxy.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-shared-memory.h>
#include <gsf/gsf-utils.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "captured_storage.h"
#include "gsf_guard.h"
#include "log_capture.h"
#include "msgview/storage.h"

namespace msgview {
namespace {

// The most that is read from a file that cannot seek (a pipe).
constexpr std::size_t kMaxUnseekable = std::size_t{1} << 30;

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

class GsfStream final : public Stream {
 public:
  explicit GsfStream(GsfInput *input) : input_(input) {}
  ~GsfStream() override { g_object_unref(input_); }
  GsfStream(const GsfStream &) = delete;
  GsfStream &operator=(const GsfStream &) = delete;

  bool Read(void *buffer, std::size_t size, std::size_t *count) override {
    *count = 0;
    const gsf_off_t remaining = gsf_input_remaining(input_);
    if (remaining <= 0 || size == 0) return remaining >= 0;
    const std::size_t n = std::min<std::size_t>(size, static_cast<std::uint64_t>(remaining));
    if (gsf_input_read(input_, n, static_cast<guint8 *>(buffer)) == nullptr) return false;
    *count = n;
    return true;
  }

  bool Seek(std::uint64_t offset) override {
    if (offset > Size()) return false;
    // gsf_input_seek answers TRUE on failure.
    return !gsf_input_seek(input_, static_cast<gsf_off_t>(offset), G_SEEK_SET);
  }

  std::uint64_t Tell() const override {
    const gsf_off_t at = gsf_input_tell(input_);
    return at < 0 ? 0 : static_cast<std::uint64_t>(at);
  }

  std::uint64_t Size() const override {
    const gsf_off_t size = gsf_input_size(input_);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
  }

 private:
  GsfInput *input_;
};

// A storage of the file: the root, or a storage below it. A child that
// libgsf opens keeps the file open itself, so a sub-storage outlives its
// parent.
class GsfStorage final : public Storage {
 public:
  explicit GsfStorage(GsfInfile *infile) : infile_(infile) {
    const int count = gsf_infile_num_children(infile_);
    for (int i = 0; i < count; ++i) {
      const char *name = gsf_infile_name_by_index(infile_, i);
      names_.emplace_back(name != nullptr ? name : "");
    }
  }
  ~GsfStorage() override { g_object_unref(infile_); }
  GsfStorage(const GsfStorage &) = delete;
  GsfStorage &operator=(const GsfStorage &) = delete;

  std::unique_ptr<Stream> OpenStream(std::string_view name, Error *error) override {
    GsfInput *child = OpenChild(name, "stream", error);
    if (child == nullptr) return nullptr;
    // A storage (a folder of the compound file) is no stream.
    if (IsStorage(child)) {
      g_object_unref(child);
      return nullptr;
    }
    return std::make_unique<GsfStream>(child);
  }

  std::unique_ptr<Storage> OpenStorage(std::string_view name, Error *error) override {
    GsfInput *child = OpenChild(name, "storage", error);
    if (child == nullptr) return nullptr;
    if (!IsStorage(child)) {
      g_object_unref(child);
      return nullptr;
    }
    return std::make_unique<GsfStorage>(GSF_INFILE(child));
  }

  bool ListChildren(std::vector<StorageEntry> *children, Error *error) override {
    children->clear();
    for (std::size_t i = 0; i < names_.size(); ++i) {
      GsfInput *child = gsf_infile_child_by_index(infile_, static_cast<int>(i));
      if (child == nullptr) {
        if (error != nullptr) {
          *error = Error{ErrorKind::kDamaged, "cannot open child " + names_[i]};
        }
        children->clear();
        return false;
      }
      children->push_back(
          StorageEntry{names_[i], IsStorage(child) ? EntryKind::kStorage : EntryKind::kStream});
      g_object_unref(child);
    }
    SortByName(children);
    return true;
  }

 private:
  static bool IsStorage(GsfInput *child) {
    return GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
  }

  // The child named `name` (an exact match first, then as compound-file
  // names compare), opened; null when there is none, or when libgsf lists it
  // but cannot open it (then *error is kDamaged, `what` naming its kind).
  GsfInput *OpenChild(std::string_view name, const char *what, Error *error) {
    int found = -1;
    for (std::size_t i = 0; i < names_.size() && found < 0; ++i) {
      if (names_[i] == name) found = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < names_.size() && found < 0; ++i) {
      if (StreamNamesEqual(names_[i], name)) found = static_cast<int>(i);
    }
    if (found < 0) return nullptr;
    GsfInput *child = gsf_infile_child_by_index(infile_, found);
    if (child == nullptr && error != nullptr) {
      // Listed in the directory, but libgsf cannot follow its chain.
      *error = Error{ErrorKind::kDamaged, std::string("cannot open ") + what + " " + names_[found]};
    }
    return child;
  }

  GsfInfile *infile_;
  std::vector<std::string> names_;
};

// libgsf registers its object types on first use without a lock, so two
// threads opening their first messages at the same moment can crash inside
// it. Register every type that opening and reading a compound file uses,
// once, before the first open.
void RegisterTypesOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    g_type_ensure(gsf_input_get_type());
    g_type_ensure(gsf_infile_get_type());
    g_type_ensure(gsf_input_stdio_get_type());
    g_type_ensure(gsf_infile_msole_get_type());
    g_type_ensure(gsf_input_memory_get_type());
    g_type_ensure(gsf_input_proxy_get_type());
    g_type_ensure(gsf_shared_memory_get_type());
  });
}

Error Fail(ErrorKind kind, std::string detail) { return Error{kind, std::move(detail)}; }

// OpenGsfStorage without the capture of what libgsf logs meanwhile.
std::unique_ptr<Storage> OpenUncaptured(const std::string &path, Error *error) {
  RegisterTypesOnce();
  *error = {};
  // Opened as our own reader opens files: a named pipe without a writer
  // fails at once instead of holding the open.
  const cfb::OpenedFile opened = cfb::OpenForReading(path);
  if (opened.fd < 0) {
    *error =
        Fail(ErrorKind::kIo, opened.noWriter ? cfb::kNoWriterText : std::strerror(opened.error));
    return nullptr;
  }
  std::FILE *file = fdopen(opened.fd, "rb");
  if (file == nullptr) {
    const int code = errno;
    close(opened.fd);
    *error = Fail(ErrorKind::kIo, std::strerror(code));
    return nullptr;
  }
  if (opened.firstByte >= 0) std::ungetc(opened.firstByte, file);
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    const int code = S_ISDIR(info.st_mode) ? EISDIR : errno;
    std::fclose(file);
    *error = Fail(ErrorKind::kIo, std::strerror(code));
    return nullptr;
  }
  unsigned char head[sizeof kSignature] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  if (got < sizeof head && std::ferror(file)) {
    const int code = errno;
    std::fclose(file);
    *error = Fail(ErrorKind::kIo, std::strerror(code));
    return nullptr;
  }
  if (got < sizeof head || std::memcmp(head, kSignature, sizeof head) != 0) {
    std::fclose(file);
    // An empty regular file is said to be empty, as our own storage says it.
    const bool empty = got == 0 && S_ISREG(info.st_mode);
    *error = Fail(empty ? ErrorKind::kEmptyFile : ErrorKind::kNotCompoundFile, "");
    return nullptr;
  }
  GsfInput *input = nullptr;
  if (S_ISREG(info.st_mode)) {
    if (!CheckFileForGsf(fileno(file), path, static_cast<std::uint64_t>(info.st_size), error)) {
      std::fclose(file);
      return nullptr;
    }
    std::rewind(file);
    // From here libgsf owns the FILE and closes it with the input.
    input = gsf_input_stdio_new_FILE(path.c_str(), file, FALSE);
    if (input == nullptr) {
      std::fclose(file);
      *error = Fail(ErrorKind::kIo, std::strerror(EIO));
      return nullptr;
    }
  } else {
    // A pipe or a device cannot seek: take it into memory.
    std::string bytes(reinterpret_cast<const char *>(head), sizeof head);
    char chunk[64 * 1024];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= kMaxUnseekable) {
      bytes.append(chunk, n);
    }
    const bool failed = std::ferror(file) != 0;
    const int code = errno;
    std::fclose(file);
    if (failed || bytes.size() > kMaxUnseekable) {
      *error = Fail(ErrorKind::kIo, std::strerror(failed ? code : EFBIG));
      return nullptr;
    }
    if (!CheckBytesForGsf(bytes.data(), bytes.size(), error)) return nullptr;
    auto *copy = static_cast<guint8 *>(g_malloc(bytes.size()));
    std::copy_n(reinterpret_cast<const guint8 *>(bytes.data()), bytes.size(), copy);
    // The input owns the copy from here (needs_free), which the analyzer
    // cannot see through libgsf.
    // NOLINTNEXTLINE(clang-analyzer-unix.Malloc)
    input = gsf_input_memory_new(copy, static_cast<gsf_off_t>(bytes.size()), TRUE);
  }
  GError *gerror = nullptr;
  GsfInfile *root = gsf_infile_msole_new(input, &gerror);
  g_object_unref(input);
  if (root == nullptr) {
    std::string detail =
        gerror != nullptr && gerror->message != nullptr ? gerror->message : "unreadable structure";
    if (gerror != nullptr) g_error_free(gerror);
    *error = Fail(ErrorKind::kDamaged, detail);
    return nullptr;
  }
  if (gerror != nullptr) g_error_free(gerror);
  return std::make_unique<GsfStorage>(root);
}

}  // namespace

std::unique_ptr<Storage> OpenGsfStorage(const std::string &path, Error *error,
                                        Diagnostics *warnings) {
  auto lines = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<Storage> storage;
  {
    LogCapture capture(lines.get());
    storage = OpenUncaptured(path, error);
  }
  if (storage == nullptr) {
    if (warnings != nullptr) {
      for (std::string &line : *lines) warnings->StorageWarning(std::move(line));
    }
    return nullptr;
  }
  return CaptureLogs(std::move(storage), std::move(lines));
}

}  // namespace msgview
