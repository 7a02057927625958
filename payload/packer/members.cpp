#include "members.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

MemberTimes TimesOf(const struct stat& info) {
  const FileTime modified = FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  return MemberTimes{modified, modified, modified};
}

uint32_t FileAttributesOf(const struct stat& info) {
  uint32_t attributes = kAttributeArchive;
  if ((info.st_mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
  return attributes;
}

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool CollectFolder(const std::string& folder, const std::string& prefix,
                   std::vector<Member>* members, std::string* error) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    *error = SystemError("cannot list", folder);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);

  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      *error = SystemError("cannot read", path);
      return false;
    }
    Member member;
    member.times = TimesOf(info);
    if (S_ISDIR(info.st_mode)) {
      member.name = prefix + name + "/";
      member.folder = true;
      member.attributes = kAttributeDirectory;
      members->push_back(member);
      if (!CollectFolder(path, member.name, members, error)) return false;
    } else if (S_ISREG(info.st_mode)) {
      if (name == ".gitkeep") continue;
      member.name = prefix + name;
      member.source = path;
      member.attributes = FileAttributesOf(info);
      members->push_back(member);
    } else {
      *error = "neither file nor folder: " + path;
      return false;
    }
  }
  return true;
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool ParseHex(const std::string& text, uint32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
  if (errno != 0 || *end != '\0' || parsed > 0xFFFFFFFFul) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

bool ParseTimes(const std::string& text, MemberTimes* times) {
  std::vector<int64_t> seconds;
  std::istringstream parts(text);
  std::string part;
  while (std::getline(parts, part, ',')) {
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(part.c_str(), &end, 10);
    if (part.empty() || errno != 0 || *end != '\0') return false;
    seconds.push_back(parsed);
  }
  if (seconds.empty() || seconds.size() > 3) return false;
  times->modification = FileTimeFromUnix(seconds[0]);
  times->access = FileTimeFromUnix(seconds.size() > 1 ? seconds[1] : seconds[0]);
  times->creation = FileTimeFromUnix(seconds.size() > 2 ? seconds[2] : seconds[0]);
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileTime FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  const int64_t since1601 = seconds + kSecondsFrom1601To1970;
  if (since1601 < 0) return 0;
  return static_cast<FileTime>(since1601) * 10000000u + nanoseconds / 100u;
}

bool CollectTree(const std::string& root, std::vector<Member>* members, std::string* error) {
  struct stat info {};
  if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = "not a folder: " + root;
    return false;
  }
  return CollectFolder(root, "", members, error);
}

bool ReadList(const std::string& listFile, std::vector<Member>* members, std::string* error) {
  std::ifstream in(listFile, std::ios::binary);
  struct stat listInfo {};
  if (!in || stat(listFile.c_str(), &listInfo) != 0) {
    *error = "cannot read the list " + listFile;
    return false;
  }
  const std::string base = FolderOf(listFile);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::string where = listFile + ":" + std::to_string(lineNumber) + ": ";

    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() > 4 || fields[0].empty()) {
      *error = where + "expected name, TAB, source [, TAB, attributes [, TAB, times]]";
      return false;
    }
    Member member;
    member.name = fields[0];
    const std::string source = fields.size() > 1 ? fields[1] : std::string();
    if (source.empty()) {
      member.folder = true;
      member.attributes = kAttributeDirectory;
      member.times = TimesOf(listInfo);
    } else {
      member.source = source[0] == '/' ? source : base + "/" + source;
      struct stat info {};
      if (stat(member.source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = where + "not a file: " + member.source;
        return false;
      }
      member.attributes = FileAttributesOf(info);
      member.times = TimesOf(info);
    }
    if (fields.size() > 2 && !fields[2].empty() && !ParseHex(fields[2], &member.attributes)) {
      *error = where + "attributes must be hexadecimal: " + fields[2];
      return false;
    }
    if (fields.size() > 3 && !fields[3].empty()) {
      if (!ParseTimes(fields[3], &member.times)) {
        *error =
            where + "times must be Unix seconds, up to three separated by commas: " + fields[3];
        return false;
      }
      member.timesGiven = true;
    }
    members->push_back(member);
  }
  return true;
}
