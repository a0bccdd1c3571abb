// SPDX-License-Identifier: Apache-2.0
// Redirection of descriptor 2 to a temporary file and back.
#include "stderr_capture.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>

namespace harness {

StderrCapture::StderrCapture() {
  char dir[MAX_PATH + 1];
  char file[MAX_PATH + 1];
  // If either call fails, ok_ stays false and nothing is redirected; stop() then finds nothing to
  // undo.
  if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "ksl", 0, file)) return;
  path_ = file;
  // Flushing first sends text already buffered to the real standard error instead of into the
  // capture file.
  std::fflush(stderr);
  // GetTempFileNameA with a zero unique number has already created the file, so it opens without
  // _O_CREAT; _O_BINARY keeps the captured bytes unchanged.
  file_ = _open(file, _O_RDWR | _O_BINARY | _O_TRUNC, _S_IREAD | _S_IWRITE);
  saved_ = _dup(2);
  if (file_ < 0 || saved_ < 0 || _dup2(file_, 2) != 0) return;
  ok_ = true;
}

StderrCapture::~StderrCapture() { stop(); }

// Each step resets its field, so a second call, such as the one the destructor makes, does nothing
// and returns an empty string.
std::string StderrCapture::stop() {
  std::string text;
  std::fflush(stderr);
  if (saved_ >= 0) {
    _dup2(saved_, 2);
    _close(saved_);
    saved_ = -1;
  }
  if (file_ >= 0) {
    // Writes left the offset at the end of the file, so it is rewound before the text is read
    // back.
    _lseek(file_, 0, SEEK_SET);
    char chunk[4096];
    int n;
    while ((n = _read(file_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    _close(file_);
    file_ = -1;
  }
  if (!path_.empty()) {
    DeleteFileA(path_.c_str());
    path_.clear();
  }
  return text;
}

// Carriage returns are dropped so CRLF output splits cleanly, and a last line with no line feed is
// still kept.
std::vector<std::string> nonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace harness
