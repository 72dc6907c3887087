// Loading a filter library the way any host does.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#include "msgview/viewer.h"

namespace msgview {
namespace {

// dlerror() often repeats the path in front of the reason.
std::string Reason(const std::string &path) {
  const char *text = dlerror();
  std::string reason = text != nullptr ? text : "unknown error";
  const std::string prefix = path + ": ";
  if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
  return reason;
}

bool ListsMessageType(VwGetInfoFn getInfo) {
  uint16_t count = 0;
  if (getInfo(&count, VW_INFO_FILE_TYPE_COUNT) != 1 || count == 0) return false;
  // Room for any count the library may claim, and a margin for one that
  // writes more than it said.
  std::vector<uint16_t> types(static_cast<std::size_t>(count) + 64, 0);
  if (getInfo(types.data(), VW_INFO_FILE_TYPES) != 1) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (types[i] == VW_FILE_TYPE_MSG) return true;
  }
  return false;
}

bool TableComplete(const FilterRtns &t) {
  return t.streamOpen != nullptr && t.streamSection != nullptr && t.streamRead != nullptr &&
         t.getData != nullptr && t.setData != nullptr && t.localUp != nullptr &&
         t.allocProc != nullptr && t.freeProc != nullptr && t.setUser != nullptr &&
         t.setSoRtn != nullptr;
}

std::filesystem::path ExecutableDir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

std::unique_ptr<Filter> Filter::Load(const std::string &path, Error *error) {
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    *error = Error{ErrorKind::kLoad, path + ": " + Reason(path)};
    return nullptr;
  }
  auto getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
  auto getInfo = reinterpret_cast<VwGetInfoFn>(dlsym(handle, "VwGetInfo"));
  std::unique_ptr<Filter> filter(new Filter);
  filter->handle_ = handle;
  return filter->Take(getRtns, getInfo, path, error) ? std::move(filter) : nullptr;
}

std::unique_ptr<Filter> Filter::FromEntryPoints(VwGetRtnsFn getRtns, VwGetInfoFn getInfo,
                                                const std::string &name, Error *error) {
  std::unique_ptr<Filter> filter(new Filter);
  return filter->Take(getRtns, getInfo, name, error) ? std::move(filter) : nullptr;
}

bool Filter::Take(VwGetRtnsFn getRtns, VwGetInfoFn getInfo, const std::string &path, Error *error) {
  path_ = path;
  if (getRtns == nullptr || getInfo == nullptr || !ListsMessageType(getInfo) ||
      getRtns(&rtns_, VW_RTNS_VERSION_22) == nullptr || !TableComplete(rtns_)) {
    *error = Error{ErrorKind::kNotAFilter, path};
    return false;
  }
  return true;
}

Filter::~Filter() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string Filter::DefaultPath() {
  const std::filesystem::path name = MSGVIEW_FILTER_NAME;
  const std::filesystem::path exeDir = ExecutableDir();
  std::vector<std::filesystem::path> candidates;
  if (!exeDir.empty()) {
    candidates.push_back(exeDir / name);
    // Installed, wherever the prefix was moved to. Before the build tree, so
    // that a prefix inside a build folder still uses its own filter.
    candidates.push_back(exeDir / MSGVIEW_BIN_TO_LIBDIR / name);
    // In the build tree: the filter's folder, found from the tree's root (the
    // first folder above the executable that holds a CMakeCache.txt).
    for (std::filesystem::path dir = exeDir; !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
      if (std::filesystem::exists(dir / "CMakeCache.txt")) {
        candidates.push_back(dir / MSGVIEW_FILTER_BUILD_SUBDIR / name);
        break;
      }
    }
  }
  const std::filesystem::path installed = std::filesystem::path(MSGVIEW_INSTALL_LIBDIR) / name;
  candidates.push_back(installed);
  for (const auto &candidate : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      return candidate.lexically_normal().string();
    }
  }
  return installed.string();
}

}  // namespace msgview
