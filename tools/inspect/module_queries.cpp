// SPDX-License-Identifier: Apache-2.0
// One column per query: the legend names the call, the table holds the
// record and the result, and the footnotes hold what the query wrote to
// standard error (its one diagnostic line, if it failed).
#include "module_queries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "hddinfo/hddinfo.h"
#include "quoted_text.h"
#include "stderr_capture.h"

namespace inspect {

namespace {

// One query's outcome: the call text shown in the legend, the device path it targets, the integer
// the query returned, the record it filled, and the non-empty lines it wrote to standard error.
struct Column {
  std::string call;    // readDriveHddInfoWithSMART(0)
  std::string device;  // \\.\PhysicalDrive0
  int result = 0;
  // Held through unique_ptr, which makes Column move-only; runAll pushes temporaries, so each
  // Column is moved into the vector.
  std::unique_ptr<HddInfoRecord> record;
  std::vector<std::string> stderrLines;
  // False when the capture reported failure, so the footnotes can tell a lost stream apart from a
  // query that wrote nothing.
  bool stderrCaught = false;
};

// Takes the field up to its first NUL, or all HDDINFO_TEXT_SIZE bytes when there is none, so an
// unterminated field is never read past its array; quoteBytes then makes every byte visible.
std::string text(const char (&field)[HDDINFO_TEXT_SIZE]) {
  return quoteBytes(std::string(field, strnlen(field, HDDINFO_TEXT_SIZE)));
}

// Each query gets its own record, value-initialised with () before the query fills it, and runs
// inside its own stderr capture.
Column run(const std::string& call, const std::string& device, const std::function<int(HddInfoRecord*)>& query) {
  Column c;
  c.call = call;
  c.device = device;
  c.record.reset(new HddInfoRecord());
  // Earlier report lines are flushed before the capture starts, so they go out ahead of anything
  // the query prints.
  std::fflush(stdout);
  harness::StderrCapture capture;
  c.result = query(c.record.get());
  // The capture is stopped as soon as the query returns, before this tool prints anything else, so
  // only the query's own output lands in stderrLines.
  c.stderrLines = harness::nonEmptyLines(capture.stop());
  c.stderrCaught = capture.ok();
  return c;
}

// Builds the Win32 device path: 2 gives \\.\PhysicalDrive2, because each doubled backslash in the
// literal is one C++ escape.
std::string physicalPath(int n) { return "\\\\.\\PhysicalDrive" + std::to_string(n); }

// The push order fixes the [n] numbers: the letter query with geometry, one geometry query per
// physical number, the letter SMART query, one SMART query per number, then one admin-rights query
// per number. With physical {0,1} that gives 1+2+1+2+2 = 8 columns, and there are always at least
// the two letter columns.
std::vector<Column> runAll(const std::string& drive, const std::vector<int>& physical) {
  // letter points into drive, which outlives every query because run calls each lambda before it
  // returns.
  const char* letter = drive.c_str();
  const std::string quoted = quoteBytes(drive);
  // With drive C: this is \\.\C:. It is shown in the legend only and is not passed to the queries.
  const std::string letterPath = "\\\\.\\" + drive;
  std::vector<Column> columns;
  columns.push_back(run("readLetterHddInfoAndGeometryWithZeroRights(" + quoted + ", 1)", letterPath,
                        [&](HddInfoRecord* r) { return readLetterHddInfoAndGeometryWithZeroRights(letter, 1, r); }));
  for (int n : physical) {
    // The lambda captures n by reference; this holds because run calls it at once, before the loop
    // moves on to the next number.
    columns.push_back(run("readDriveHddInfoAndGeometryWithZeroRights(" + std::to_string(n) + ", 1)", physicalPath(n),
                          [&](HddInfoRecord* r) { return readDriveHddInfoAndGeometryWithZeroRights(n, 1, r); }));
  }
  columns.push_back(run("readLetterHddInfoWithSMART(" + quoted + ")", letterPath,
                        [&](HddInfoRecord* r) { return readLetterHddInfoWithSMART(letter, r); }));
  for (int n : physical) {
    columns.push_back(run("readDriveHddInfoWithSMART(" + std::to_string(n) + ")", physicalPath(n),
                          [&](HddInfoRecord* r) { return readDriveHddInfoWithSMART(n, r); }));
  }
  for (int n : physical) {
    columns.push_back(run("readDriveHddInfoWithAdminRights(" + std::to_string(n) + ")", physicalPath(n),
                          [&](HddInfoRecord* r) { return readDriveHddInfoWithAdminRights(n, r); }));
  }
  return columns;
}

// Lays out one column per query and one line per record field, under a header line of [n] tags
// that match the legend.
void printTable(const std::vector<Column>& columns) {
  typedef std::function<std::string(const Column&)> Cell;
  const std::pair<const char*, Cell> rows[] = {
      {"serial", [](const Column& c) { return text(c.record->serial); }},
      {"model", [](const Column& c) { return text(c.record->model); }},
      {"vendor", [](const Column& c) { return text(c.record->vendor); }},
      {"revision", [](const Column& c) { return text(c.record->revision); }},
      {"removable", [](const Column& c) { return std::to_string(c.record->removable); }},
      {"geometryAvailable", [](const Column& c) { return std::to_string(c.record->geometryAvailable); }},
      {"size", [](const Column& c) { return std::to_string(static_cast<long long>(c.record->size)); }},
      {"result", [](const Column& c) { return std::to_string(c.result); }},
  };
  std::vector<std::vector<std::string>> cells(columns.size());
  // widths[col] ends up as the length of the longest cell in that column, header included.
  std::vector<size_t> widths(columns.size());
  for (size_t col = 0; col < columns.size(); ++col) {
    cells[col].push_back("[" + std::to_string(col + 1) + "]");
    for (const auto& row : rows) cells[col].push_back(row.second(columns[col]));
    for (const std::string& cell : cells[col]) widths[col] = std::max(widths[col], cell.size());
  }
  // cells[0] always exists because runAll always yields the two letter columns.
  for (size_t line = 0; line < cells[0].size(); ++line) {
    std::string out = "  " + std::string(line == 0 ? "" : rows[line - 1].first);
    // The label column is padded to 20 characters; the longest label, geometryAvailable, is 17
    // characters plus the two-space indent, so no label is cut.
    out.resize(20, ' ');
    for (size_t col = 0; col < columns.size(); ++col) {
      std::string cell = cells[col][line];
      // Every column but the last is padded to its width plus two spaces, so lines carry no
      // trailing blanks.
      if (col + 1 < columns.size()) cell.resize(widths[col] + 2, ' ');
      out += cell;
    }
    std::printf("%s\n", out.c_str());
  }
}

}  // namespace

void printModuleQueries(const std::string& drive, const std::vector<int>& physical) {
  const std::vector<Column> columns = runAll(drive, physical);
  std::printf("The drive module's own queries (the zero-rights ones with geometry):\n");
  size_t callWidth = 0;
  // callWidth is the longest call text, so %-*s lines the device paths up after it.
  for (const Column& c : columns) callWidth = std::max(callWidth, c.call.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    // The casts match the format: %u takes an unsigned, and the * width takes an int.
    std::printf("  [%u] %-*s  %s\n", static_cast<unsigned>(i + 1), static_cast<int>(callWidth), columns[i].call.c_str(),
                columns[i].device.c_str());
  }
  std::printf("\n");
  printTable(columns);
  std::printf("\nWhat each query wrote to standard error:\n");
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    const std::string tag = "  [" + std::to_string(i + 1) + "] ";
    // Failed capture, caught but empty, and one tagged footnote per caught line are tested
    // separately.
    if (!c.stderrCaught) std::printf("%s(could not be caught; see the console)\n", tag.c_str());
    if (c.stderrCaught && c.stderrLines.empty()) std::printf("%s(nothing)\n", tag.c_str());
    for (const std::string& line : c.stderrLines) std::printf("%s%s\n", tag.c_str(), line.c_str());
  }
  std::printf("\n");
}

}  // namespace inspect
