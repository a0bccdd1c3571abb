// SPDX-License-Identifier: Apache-2.0
// Heap allocations per call of each public drive-module function, on success
// and on the failure paths, counted by interposing malloc and its relatives
// for the whole process and switching the count on around the call only.
// Built twice: with the fixed-reply platform the count is the module's own;
// with the host stand-in it also holds the stand-in's bookkeeping.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drive_script.h"
#include "hddinfo/hddinfo.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
// Single-threaded program; plain counters, so counting never allocates.
bool counting = false;
long allocations = 0;
inline void note() {
  if (counting) ++allocations;
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  note();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  note();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  note();
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  note();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  note();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  note();
  void* p = __libc_memalign(alignment, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}

namespace {

enum { CALLS = 1000 };

// `expected` is the call's result on the path meant: a count taken on some
// other path would be meaningless.
template <typename Call>
double allocationsPerCall(int expected, Call call) {
  if (call() != expected) {
    std::fprintf(stdout, "a call did not take the path meant\n");
    std::exit(1);
  }
  allocations = 0;
  counting = true;
  for (int i = 0; i < CALLS; ++i) call();
  counting = false;
  return static_cast<double>(allocations) / CALLS;
}

struct Case {
  const char* name;
  double perCall;
};

}  // namespace

int main() {
  std::vector<Case> cases;
  cases.reserve(32);
  auto count = [&cases](const char* name, int expected, auto call) {
    cases.push_back({name, allocationsPerCall(expected, call)});
  };
  HddInfoRecord r;
  VolumeInfoRecord v;

  // Shows the hook sees the heap at all.
  count("self-check: one std::vector<int>(100)", 1, [] {
    std::vector<int> ints(100, 1);
    return ints[0];
  });

  bench::scriptTypicalMachine();
  count("readLetterHddInfoAndGeometryWithZeroRights, geometry", 1,
        [&] { return readLetterHddInfoAndGeometryWithZeroRights("C:", 1, &r); });
  count("readLetterHddInfoAndGeometryWithZeroRights, no geometry", 1,
        [&] { return readLetterHddInfoAndGeometryWithZeroRights("C:", 0, &r); });
  count("readDriveHddInfoAndGeometryWithZeroRights, geometry", 1,
        [&] { return readDriveHddInfoAndGeometryWithZeroRights(0, 1, &r); });
  count("readVolumeInfo", 1, [&] { return readVolumeInfo("C:", &v); });
  count("readLetterHddInfoWithSMART", 1, [&] { return readLetterHddInfoWithSMART("C:", &r); });
  count("readDriveHddInfoWithSMART", 1, [&] { return readDriveHddInfoWithSMART(0, &r); });
  count("readDriveHddInfoWithAdminRights", 1,
        [&] { return readDriveHddInfoWithAdminRights(0, &r); });

  // Failure paths print their diagnostics to standard error: silence it.
  if (!std::freopen("/dev/null", "w", stderr)) return 1;
  count("zero rights, device does not open", 0,
        [&] { return readLetterHddInfoAndGeometryWithZeroRights("X:", 1, &r); });
  count("readVolumeInfo, volume does not answer", 0, [&] { return readVolumeInfo("X:", &v); });
  count("readDriveHddInfoWithAdminRights, device does not open", 0,
        [&] { return readDriveHddInfoWithAdminRights(7, &r); });

  bench::resetScript();
  bench::addDevice("\\\\.\\C:");
  bench::setReply("\\\\.\\C:", IOCTL_STORAGE_QUERY_PROPERTY, bench::typicalDescriptor());
  bench::setReply("\\\\.\\C:", IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, {}, 50);
  bench::setReply("\\\\.\\C:", SMART_GET_VERSION, {}, 50);
  count("zero rights, geometry request fails", 1,
        [&] { return readLetterHddInfoAndGeometryWithZeroRights("C:", 1, &r); });
  count("readLetterHddInfoWithSMART, version request fails", 0,
        [&] { return readLetterHddInfoWithSMART("C:", &r); });

  bench::resetScript();
  bench::addDevice("\\\\.\\C:");
  bench::setReply("\\\\.\\C:", IOCTL_STORAGE_QUERY_PROPERTY, {}, 1117);
  count("zero rights, descriptor request fails", 0,
        [&] { return readLetterHddInfoAndGeometryWithZeroRights("C:", 1, &r); });

  std::printf("platform: %s\n", bench::platformName());
  std::printf("heap allocations per call (mean of %d calls):\n", CALLS);
  for (const Case& c : cases) std::printf("  %6.2f  %s\n", c.perCall, c.name);
  return 0;
}
