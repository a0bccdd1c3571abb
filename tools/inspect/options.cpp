// SPDX-License-Identifier: Apache-2.0
// Parsing of kestrun-inspect's options. Values are checked strictly: a
// support engineer who mistypes a drive should hear so, not get an answer
// about some other drive.
#include "options.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace inspect {

namespace {

// "C:" or "c:": one letter and a colon, as an application passes it.
bool isDriveName(const std::string& text) {
  // Any letter that isalpha accepts passes, and its case is kept as typed. The cast to unsigned
  // char keeps a negative char out of isalpha.
  return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

// "0", "0,1,3": decimal drive numbers, none empty, each within int.
bool parseDriveNumbers(const std::string& text, std::vector<int>* numbers) {
  // Cleared first, so a repeated --physical replaces the earlier list instead of adding to it.
  numbers->clear();
  size_t pos = 0;
  for (;;) {
    const size_t end = text.find(',', pos);
    const std::string item = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // An empty item, from a leading, trailing or doubled comma as in "0,,1", is refused. Ten
    // digits is the most an int can need, and the cap keeps value far inside long long; 9999999999
    // passes here and is refused by the INT_MAX test.
    if (item.empty() || item.size() > 10) return false;
    long long value = 0;
    for (char c : item) {
      // Only ASCII digits are allowed, so "-1", "+1" and " 0" fail; leading zeros pass, and "007"
      // gives 7.
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    // 2147483647 is accepted; 2147483648 is refused.
    if (value > INT_MAX) return false;
    numbers->push_back(static_cast<int>(value));
    // The last item has no comma after it; otherwise pos moves past the comma to the next item.
    if (end == std::string::npos) return true;
    pos = end + 1;
  }
}

// "--drive C:" and "--drive=C:" alike. Returns false when `arg` is not
// `name`; sets *missing when the value is absent.
bool takeValue(const char* name, int argc, char** argv, int* i, std::string* value, bool* missing) {
  // The name is matched as a prefix, and then '=' or the end of the argument must follow, so
  // --drivex is not taken as --drive and the function returns false for it.
  const char* arg = argv[*i];
  const size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0) return false;
  // --drive=C: yields C:, and --drive= yields an empty value, which each caller then refuses.
  if (arg[length] == '=') {
    *value = arg + length + 1;
    return true;
  }
  if (arg[length] != '\0') return false;
  // missing is set only in the separate-argument form, when the name is the last argument.
  if (*i + 1 >= argc) {
    *missing = true;
    return true;
  }
  *value = argv[++*i];
  return true;
}

}  // namespace

// argv is read once, left to right, and the function returns at the first problem. A later
// occurrence of an option overwrites an earlier one. --help or --version returns as soon as it is
// reached, and the arguments after it are not checked.
Parsed parseOptions(int argc, char** argv, Options* options, std::string* error) {
  bool physicalGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    bool missing = false;
    if (arg == "--help" || arg == "-h") return Parsed::Help;
    if (arg == "--version") return Parsed::Version;
    if (arg == "--all-queries") {
      options->allQueries = true;
    } else if (takeValue("--dll", argc, argv, &i, &value, &missing)) {
      if (missing || value.empty()) {
        *error = "--dll needs a path";
        return Parsed::UsageError;
      }
      options->dll = value;
    } else if (takeValue("--drive", argc, argv, &i, &value, &missing)) {
      if (missing || !isDriveName(value)) {
        *error = "--drive needs a drive letter and a colon, such as C:";
        return Parsed::UsageError;
      }
      options->drive = value;
    } else if (takeValue("--volume", argc, argv, &i, &value, &missing)) {
      if (missing || !isDriveName(value)) {
        *error = "--volume needs a drive letter and a colon, such as D:";
        return Parsed::UsageError;
      }
      options->volume = value;
    } else if (takeValue("--physical", argc, argv, &i, &value, &missing)) {
      if (missing || !parseDriveNumbers(value, &options->physical)) {
        *error = "--physical needs drive numbers such as 0 or 0,1";
        return Parsed::UsageError;
      }
      physicalGiven = true;
    } else {
      *error = (arg[0] == '-' ? "unknown option '" : "unexpected argument '") + arg + "'";
      // An empty argument reaches this point with arg[0] being the terminating '\0', so it is
      // reported as the unexpected argument ''.
      return Parsed::UsageError;
    }
  }
  // This is checked after the loop, so --physical may come before --all-queries on the command
  // line.
  if (physicalGiven && !options->allQueries) {
    *error = "--physical only applies together with --all-queries";
    return Parsed::UsageError;
  }
  // Defaults are filled only on a successful parse. volume follows the final --drive, so "--drive
  // D:" alone also asks about volume D:.
  if (options->volume.empty()) options->volume = options->drive;
  // A successful --physical always leaves at least one number, so this only supplies the default
  // 0.
  if (options->physical.empty()) options->physical.push_back(0);
  return Parsed::Run;
}

std::string usageText() {
  return "usage: kestrun-inspect [--dll PATH] [--drive X:] [--volume X:]\n"
         "                       [--all-queries [--physical N[,N...]]]\n"
         "       kestrun-inspect --help | --version\n";
}

// The text is built on usageText, so the synopsis is written once. Doubled backslashes in these
// literals print as single ones.
std::string helpText() {
  return usageText() +
         "\n"
         "Loads the Kestrun DLL and calls its four native methods the way a Java\n"
         "application does, then prints what Java receives: each return value, the\n"
         "array elements and object fields as they stand afterwards (strings quoted,\n"
         "\\ and \" escaped, other bytes outside printable ASCII as \\xHH, UTF-16 units\n"
         "as \\uXXXX; a field the DLL left alone shows Java's default and \"(not set)\"),\n"
         "any exception Java would see thrown, and what the DLL wrote to standard error.\n"
         "The drive method is called with withGeometry true, then false.\n"
         "\n"
         "Options:\n"
         "  --dll PATH           the DLL to load; default: Kestrun-win32x86_64.dll\n"
         "                       (64-bit tool), Kestrun-win32x86.dll (32-bit tool) or\n"
         "                       Kestrun-win32aarch64.dll (ARM64 tool) in the\n"
         "                       directory of kestrun-inspect.exe\n"
         "                       (under Wine, /unix/paths work too)\n"
         "  --drive X:           drive letter for readLetterHddInfoAndGeometryWithZeroRights\n"
         "                       and the letter queries of --all-queries; default C:\n"
         "  --volume X:          volume for readVolumeInfo; default the --drive letter\n"
         "  --all-queries        also run the drive module's own queries, compiled into\n"
         "                       this tool, including those Java cannot reach, and print\n"
         "                       their records side by side with each query's stderr line:\n"
         "                         readLetterHddInfoAndGeometryWithZeroRights  (X:)\n"
         "                         readDriveHddInfoAndGeometryWithZeroRights   (\\\\.\\PhysicalDriveN)\n"
         "                         readLetterHddInfoWithSMART                  (X:)\n"
         "                         readDriveHddInfoWithSMART                   (\\\\.\\PhysicalDriveN)\n"
         "                         readDriveHddInfoWithAdminRights             (\\\\.\\PhysicalDriveN)\n"
         "                       The SMART and admin-rights queries open the drive for\n"
         "                       reading and writing and fail without administrator rights.\n"
         "  --physical N[,N...]  physical drive numbers for --all-queries; default 0\n"
         "  --help, -h           print this text and exit\n"
         "  --version            print the tool's version and exit\n"
         "\n"
         "Exit status: 0 when the methods were called (failed calls included: they are\n"
         "part of the answer), 1 when the DLL cannot be loaded or lacks one of the four\n"
         "exports, 2 for a usage error.\n";
}

}  // namespace inspect
