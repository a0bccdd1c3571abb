// SPDX-License-Identifier: Apache-2.0
// Cost of one zero-rights drive query, side by side in one run with:
//  - Floor: what the design makes unavoidable per query with geometry: the
//    device path formatted into its 1000-byte buffer, the 4016-byte record
//    cleared, the 10000-byte reply buffer cleared before each of the two
//    requests, the 1000-byte serial work buffer and the three 1000-byte text
//    fields cleared, and the four text fields scanned for their length;
//  - PlatformCalls: the four platform calls a query makes (open, two
//    requests, close) with the same buffers, without the module, so that the
//    platform's share can be subtracted from the query's time.
// Built twice: against the host stand-in and against a fixed-reply platform.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drive_script.h"
#include "hddinfo/hddinfo.h"
#include "hddinfo/hddinfo_private.h"

namespace {

// The stand-in keeps a record of every open and request; start it afresh now
// and then (outside the timed region) so the record does not grow without end.
enum { RESCRIPT_EVERY = 1 << 14 };

void rescriptIfDue(benchmark::State& state, long& done) {
  if (++done % RESCRIPT_EVERY) return;
  state.PauseTiming();
  bench::scriptTypicalMachine();
  state.ResumeTiming();
}

void ZeroRightsQuery(benchmark::State& state) {
  bench::scriptTypicalMachine();
  const int withGeometry = static_cast<int>(state.range(0));
  HddInfoRecord record;
  // The measurement is worthless unless the whole decode path ran.
  if (readLetterHddInfoAndGeometryWithZeroRights("C:", withGeometry, &record) != 1 ||
      std::strcmp(record.serial, "S6PTNM0R123456X") != 0 ||
      std::strcmp(record.model, "Samsung SSD 870 EVO 1TB") != 0 ||
      record.geometryAvailable != withGeometry) {
    std::fprintf(stderr, "unexpected record: [%s] [%s]\n", record.serial, record.model);
    std::abort();
  }
  long done = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(readLetterHddInfoAndGeometryWithZeroRights("C:", withGeometry, &record));
    benchmark::ClobberMemory();
    rescriptIfDue(state, done);
  }
}
BENCHMARK(ZeroRightsQuery)->Arg(1)->Arg(0)->ArgName("withGeometry");

void PlatformCalls(benchmark::State& state) {
  bench::scriptTypicalMachine();
  const int withGeometry = static_cast<int>(state.range(0));
  STORAGE_PROPERTY_QUERY query;
  std::memset(&query, 0, sizeof query);
  alignas(8) static unsigned char reply[hddinfo_private::REPLY_SIZE];
  long done = 0;
  for (auto _ : state) {
    HANDLE h = CreateFileA("\\\\.\\C:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    DWORD received = 0;
    DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, reply, sizeof reply,
                    &received, nullptr);
    if (withGeometry) {
      DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, reply, sizeof reply,
                      &received, nullptr);
    }
    CloseHandle(h);
    benchmark::DoNotOptimize(received);
    benchmark::ClobberMemory();
    rescriptIfDue(state, done);
  }
}
BENCHMARK(PlatformCalls)->Arg(1)->Arg(0)->ArgName("withGeometry");

void Floor(benchmark::State& state) {
  const int withGeometry = static_cast<int>(state.range(0));
  for (auto _ : state) {
    char path[hddinfo_private::PATH_SIZE];
    std::snprintf(path, sizeof path, "\\\\.\\%s", "C:");
    benchmark::DoNotOptimize(path);
    HddInfoRecord record;
    std::memset(&record, 0, sizeof record);
    benchmark::DoNotOptimize(&record);
    alignas(8) unsigned char reply[hddinfo_private::REPLY_SIZE];
    std::memset(reply, 0, sizeof reply);
    benchmark::DoNotOptimize(reply);
    char serial[HDDINFO_TEXT_SIZE];
    std::memset(serial, 0, sizeof serial);
    benchmark::DoNotOptimize(serial);
    std::memset(record.model, 0, sizeof record.model);
    std::memset(record.vendor, 0, sizeof record.vendor);
    std::memset(record.revision, 0, sizeof record.revision);
    benchmark::DoNotOptimize(&record);
    if (withGeometry) {
      std::memset(reply, 0, sizeof reply);
      benchmark::DoNotOptimize(reply);
    }
    size_t scanned = std::strlen(record.serial) + std::strlen(record.model) +
                     std::strlen(record.vendor) + std::strlen(record.revision);
    benchmark::DoNotOptimize(scanned);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Floor)->Arg(1)->Arg(0)->ArgName("withGeometry");

}  // namespace

int main(int argc, char** argv) {
  std::printf("platform: %s\n", bench::platformName());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
