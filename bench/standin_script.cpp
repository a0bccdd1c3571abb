// SPDX-License-Identifier: Apache-2.0
// The benchmark script on the host stand-in (map lookups under a mutex, and
// a record of every open and request).
#include "drive_script.h"
#include "standin_control.h"

namespace bench {

void resetScript() { standin::reset(); }

void addDevice(const char* path, DWORD openError) { standin::addDevice(path, openError); }

void setReply(const char* path, DWORD code, const std::vector<uint8_t>& bytes, DWORD error) {
  standin::Reply reply;
  reply.bytes = bytes;
  reply.error = error;
  standin::setReply(path, code, reply);
}

void setVolume(const char* root, DWORD serial, const char* fsName) {
  standin::setVolume(root, serial, fsName);
}

const char* platformName() { return "host stand-in"; }

}  // namespace bench
