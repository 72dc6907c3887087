#include "inputs.h"

#include <cfb/open_file.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "cli_error.h"
#include "printable.h"

namespace msgview::cli {
namespace {

std::string StripMsgExtension(std::string_view name) {
  if (HasMsgExtension(name)) name.remove_suffix(4);
  return std::string(name);
}

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

std::string JoinPath(const std::string &folder, const std::string &name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Walks `folder` (shown as `shown`), appending its messages with stems under
// `stemPrefix`. Returns the number of messages found.
size_t Walk(const std::string &shown, const std::string &stemPrefix, std::vector<Input> *inputs) {
  DIR *dir = opendir(shown.c_str());
  if (dir == nullptr) {
    inputs->push_back({shown, "", Error{ErrorKind::kIo, std::strerror(errno)}});
    return 0;
  }
  struct Entry {
    std::string name;
    bool isFolder;
    bool isRegular;
    std::string linkError;  // why a link named like a message leads nowhere
  };
  std::vector<Entry> entries;
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The entry's type as the folder tells it saves a stat per message; links
    // and file systems that do not tell are asked.
    if (entry->d_type == DT_REG) {
      if (HasMsgExtension(name)) entries.push_back({name, false, true, ""});
      continue;
    }
    if (entry->d_type == DT_DIR) {
      entries.push_back({name, true, false, ""});
      continue;
    }
    const std::string path = JoinPath(shown, name);
    struct stat info;
    bool isFolder = false;
    bool isFile = false;
    std::string linkError;
    if (lstat(path.c_str(), &info) != 0) continue;  // vanished meanwhile
    if (S_ISDIR(info.st_mode)) {
      isFolder = true;
    } else if (S_ISLNK(info.st_mode)) {
      // A link to a message is taken; a link to a folder is not followed, so
      // that a loop of links cannot run the walk forever. A link named like a
      // message that leads nowhere (its target missing, or links in a loop)
      // is a failure of its own.
      if (stat(path.c_str(), &info) == 0) {
        isFile = !S_ISDIR(info.st_mode);
      } else if (HasMsgExtension(name)) {
        linkError = errno == ENOENT ? "broken symbolic link" : std::strerror(errno);
      }
    } else {
      isFile = true;
    }
    // Only regular files are read from a folder: a FIFO would block the walk's
    // reader forever and a device such as /dev/zero never ends. They are
    // named as failures, not opened.
    const bool isRegular = isFile && S_ISREG(info.st_mode);
    if (isFolder || (isFile && HasMsgExtension(name)) || !linkError.empty()) {
      entries.push_back({name, isFolder, isRegular, std::move(linkError)});
    }
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return a.name < b.name; });

  size_t found = 0;
  for (const Entry &entry : entries) {
    const std::string path = JoinPath(shown, entry.name);
    if (entry.isFolder) {
      found += Walk(path, stemPrefix + entry.name + "/", inputs);
    } else if (!entry.linkError.empty()) {
      inputs->push_back({path, "", Error{ErrorKind::kIo, entry.linkError}});
      ++found;
    } else if (!entry.isRegular) {
      inputs->push_back({path, "", CliError(CliErrorKind::kNotRegularFile)});
      ++found;
    } else {
      inputs->push_back({path, stemPrefix + StripMsgExtension(entry.name), Error()});
      ++found;
    }
  }
  return found;
}

// Appends the lines of `fd` after `start` to *paths, "\n"-separated, empty
// lines skipped. False on a read error.
bool ReadLines(int fd, std::string start, std::vector<std::string> *paths) {
  std::string pending = std::move(start);
  char buffer[65536];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    pending.append(buffer, static_cast<size_t>(got));
    size_t from = 0;
    for (size_t end; (end = pending.find('\n', from)) != std::string::npos; from = end + 1) {
      if (end > from) paths->push_back(pending.substr(from, end - from));
    }
    pending.erase(0, from);
  }
  if (!pending.empty()) paths->push_back(pending);
  return true;
}

}  // namespace

bool HasMsgExtension(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  std::string ext;
  for (char c : tail) ext += lower(c);
  // An Outlook template is a message in the same format.
  return ext == ".msg" || ext == ".oft";
}

std::string FileOperandStem(std::string_view path) {
  const std::vector<std::string_view> parts = Components(path);
  if (parts.empty()) return "";
  const bool upward = std::find(parts.begin(), parts.end(), "..") != parts.end();
  if (path.front() == '/' || upward) {
    if (parts.back() == "..") return "";
    return StripMsgExtension(parts.back());
  }
  std::string stem;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    stem.append(parts[i]);
    stem.push_back('/');
  }
  return stem + StripMsgExtension(parts.back());
}

void ExpandOperand(const std::string &operand, std::vector<Input> *inputs) {
  struct stat info;
  if (stat(operand.c_str(), &info) != 0) {
    inputs->push_back({operand, "", Error{ErrorKind::kIo, std::strerror(errno)}});
    return;
  }
  if (!S_ISDIR(info.st_mode)) {
    inputs->push_back({operand, FileOperandStem(operand), Error()});
    return;
  }
  const size_t before = inputs->size();
  if (Walk(operand, "", inputs) == 0 && inputs->size() == before) {
    inputs->push_back({operand, "", CliError(CliErrorKind::kNoMessages)});
  }
}

void MarkOutputCollisions(std::string_view extension, std::vector<Input> *inputs) {
  std::unordered_map<std::string, size_t> owners;
  for (size_t i = 0; i < inputs->size(); ++i) {
    Input &input = (*inputs)[i];
    if (input.error.failed()) continue;
    // With an empty extension each input's output is a folder.
    const std::string name = extension.empty() ? input.outputStem + "/"
                                               : input.outputStem + "." + std::string(extension);
    const auto [it, inserted] = owners.emplace(name, i);
    if (!inserted) {
      input.error =
          CliError(CliErrorKind::kOutputTaken, ShownName(name) + " is already written for " +
                                                   ShownName((*inputs)[it->second].path));
    }
  }
}

bool ReadPathList(const std::string &file, std::vector<std::string> *paths, Error *error) {
  const std::string shown = file == "-" ? std::string("standard input") : ShownName(file);
  int fd = STDIN_FILENO;
  std::string first;
  if (file != "-") {
    // Opened as messages are: a named pipe that nothing writes to fails at
    // once rather than holding msgview before it starts.
    const cfb::OpenedFile opened = cfb::OpenForReading(file);
    if (opened.fd < 0) {
      *error = Error{
          ErrorKind::kIo,
          shown + ": " + (opened.noWriter ? cfb::kNoWriterText : std::strerror(opened.error))};
      return false;
    }
    fd = opened.fd;
    if (opened.firstByte >= 0) first.assign(1, static_cast<char>(opened.firstByte));
  }
  const bool read = ReadLines(fd, std::move(first), paths);
  if (fd != STDIN_FILENO) close(fd);
  if (!read) {
    *error = Error{ErrorKind::kIo, shown + ": read error"};
    return false;
  }
  return true;
}

}  // namespace msgview::cli
