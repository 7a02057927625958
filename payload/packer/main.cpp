// packer: builds a ZIP archive of the installer's payload, or a test archive, deterministically:
// the same members, bytes, attributes and times give the same archive bytes.
//
//   packer [--time EPOCH] [--level N] [--tree DIR]... [--list FILE]... [--corrupt NAME]...
//          [--cut-directory KEEP] OUT.zip
//
// --tree DIR     every folder and file below DIR (see CollectTree).
// --list FILE    the members named by FILE (see ReadList); a member of a list replaces a member
//                of a tree with the same name.
// --time EPOCH   stamps every member with this Unix time instead of its own times, except the
//                members whose times a list names.
// --level N      the Deflate level for files, 6 or 9 (default 9).
// --corrupt NAME damages the data of member NAME after writing (see DamageMember).
// --cut-directory KEEP  ends the central directory after its first KEEP entries while the archive
//                still counts them all (see CutDirectory).
//
// With a tree the members are sorted bytewise by name, which puts every folder before its
// contents, and folders that a listed member needs but no tree has are added. With lists only,
// the members keep the lists' order, exactly as written, so that tests can build odd archives.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "member_damage.h"
#include "members.h"

namespace {

struct Options {
  std::vector<std::string> trees;
  std::vector<std::string> lists;
  std::vector<std::string> corrupt;
  long cutDirectory = -1;  // the entries kept; negative: the directory stays whole
  bool fixedTime = false;
  int64_t time = 0;
  int level = 9;
  std::string output;
};

int Usage(const char* message) {
  std::fprintf(stderr,
               "packer: %s\nusage: packer [--time EPOCH] [--level 6|9] [--tree DIR]... "
               "[--list FILE]... [--corrupt NAME]... [--cut-directory KEEP] OUTPUT.zip\n",
               message);
  return 2;
}

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--tree" && hasValue) {
      options->trees.push_back(argv[++i]);
    } else if (arg == "--list" && hasValue) {
      options->lists.push_back(argv[++i]);
    } else if (arg == "--corrupt" && hasValue) {
      options->corrupt.push_back(argv[++i]);
    } else if (arg == "--cut-directory" && hasValue) {
      char* end = nullptr;
      errno = 0;
      options->cutDirectory = std::strtol(argv[++i], &end, 10);
      if (errno != 0 || *end != '\0' || end == argv[i] || options->cutDirectory < 0) {
        *error = "--cut-directory needs the number of entries to keep";
        return false;
      }
    } else if (arg == "--time" && hasValue) {
      char* end = nullptr;
      errno = 0;
      options->time = std::strtoll(argv[++i], &end, 10);
      if (errno != 0 || *end != '\0' || end == argv[i]) {
        *error = "--time needs Unix seconds";
        return false;
      }
      options->fixedTime = true;
    } else if (arg == "--level" && hasValue) {
      const std::string level = argv[++i];
      if (level != "6" && level != "9") {
        *error = "--level must be 6 or 9";
        return false;
      }
      options->level = std::atoi(level.c_str());
    } else if (!arg.empty() && arg[0] != '-' && options->output.empty()) {
      options->output = arg;
    } else {
      *error = "unexpected argument " + arg;
      return false;
    }
  }
  if (options->output.empty()) {
    *error = "no output archive given";
    return false;
  }
  return true;
}

// Puts the list members over the tree members: same names replace, new names are appended.
void Merge(const std::vector<Member>& listed, std::vector<Member>* members) {
  std::map<std::string, size_t> byName;
  for (size_t i = 0; i < members->size(); ++i) byName[(*members)[i].name] = i;
  for (const Member& member : listed) {
    const auto known = byName.find(member.name);
    if (known != byName.end()) {
      (*members)[known->second] = member;
    } else {
      byName[member.name] = members->size();
      members->push_back(member);
    }
  }
}

// Adds a folder member for every parent folder that a member's name implies and none names.
void AddMissingFolders(std::vector<Member>* members) {
  std::map<std::string, bool> names;
  for (const Member& member : *members) names[member.name] = true;
  const size_t count = members->size();
  for (size_t i = 0; i < count; ++i) {
    const std::string name = (*members)[i].name;
    for (size_t slash = name.find('/'); slash != std::string::npos && slash + 1 < name.size();
         slash = name.find('/', slash + 1)) {
      if (slash == 0 || name[slash - 1] == '/') continue;
      const std::string folder = name.substr(0, slash + 1);
      if (names.count(folder)) continue;
      names[folder] = true;
      Member added;
      added.name = folder;
      added.folder = true;
      added.attributes = kAttributeDirectory;
      added.times = (*members)[i].times;
      members->push_back(added);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) return Usage(error.c_str());

  std::vector<Member> members;
  for (const std::string& tree : options.trees) {
    if (!CollectTree(tree, &members, &error)) return Usage(error.c_str());
  }
  std::vector<Member> listed;
  for (const std::string& list : options.lists) {
    if (!ReadList(list, &listed, &error)) return Usage(error.c_str());
  }
  if (options.trees.empty()) {
    members = listed;
  } else {
    Merge(listed, &members);
    AddMissingFolders(&members);
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.name < b.name; });
  }
  if (options.fixedTime) {
    const FileTime time = FileTimeFromUnix(options.time);
    for (Member& member : members) {
      if (!member.timesGiven) member.times = MemberTimes{time, time, time};
    }
  }

  // Written beside the target and renamed at the end, so that a failed run leaves no archive
  // that a build could take for complete.
  const std::string partial = options.output + ".partial";
  bool ok = WriteArchive(partial, members, options.level, &error);
  for (const std::string& name : options.corrupt) {
    if (!ok) break;
    ok = DamageMember(partial, name, &error);
  }
  if (ok && options.cutDirectory >= 0)
    ok = CutDirectory(partial, static_cast<unsigned>(options.cutDirectory), &error);
  if (ok && std::rename(partial.c_str(), options.output.c_str()) != 0) {
    error = "cannot rename " + partial + " to " + options.output;
    ok = false;
  }
  if (!ok) {
    std::remove(partial.c_str());
    std::fprintf(stderr, "packer: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
