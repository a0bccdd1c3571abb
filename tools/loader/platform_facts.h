// SPDX-License-Identifier: Apache-2.0
// What Windows itself says, asked directly, to hold the library's answers
// against.
#ifndef KESTRUN_TOOLS_LOADER_PLATFORM_FACTS_H
#define KESTRUN_TOOLS_LOADER_PLATFORM_FACTS_H

#include <string>
#include <vector>

namespace loader {

struct AdapterFact {
  std::string name;
  std::string mac;  // first six address bytes, "00-11-22-33-44-55"
  std::string description;
  unsigned type;
};

struct AdapterFacts {
  unsigned long status;  // GetAdaptersInfo's result with a buffer big enough
  std::vector<AdapterFact> adapters;
};
AdapterFacts readAdapterFacts();

struct FolderFact {
  long result;  // SHGetFolderPathW's HRESULT
  std::u16string path;
};
FolderFact readCommonAppdataFact();

struct VolumeFact {
  bool ok;
  unsigned long error;
  unsigned long serial;
  std::string filesystem;
};
VolumeFact readVolumeFact(const std::string& name);  // "C:"

struct DriveFact {
  bool opened;
  unsigned long openError;
  bool descriptorOk;
  unsigned long descriptorError;
  bool removableMedia;
  long vendorOffset, productOffset, revisionOffset, serialOffset;
  bool geometryOk;
  unsigned long geometryError;
  unsigned long mediaType;
  long long diskSize;
};
DriveFact readDriveFact(const std::string& name);  // "C:", opened without access rights

// A drive letter GetLogicalDrives reports as unmapped, as "Q:"; empty when
// every letter is taken.
std::string unmappedDriveName();
// Another mapped volume that answers with a serial number different from
// `drive`'s, as "Z:"; empty when there is none.
std::string otherVolumeName(const std::string& drive);

}  // namespace loader

#endif
