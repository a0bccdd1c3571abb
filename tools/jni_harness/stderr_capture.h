// SPDX-License-Identifier: Apache-2.0
// Catches what the library writes to standard error during one call. The
// DLL and the loader share msvcrt.dll, so pointing descriptor 2 at a file
// catches the library's fprintf(stderr, ...) as well as our own.
#ifndef KESTRUN_TOOLS_JNI_HARNESS_STDERR_CAPTURE_H
#define KESTRUN_TOOLS_JNI_HARNESS_STDERR_CAPTURE_H

#include <string>
#include <vector>

namespace harness {

class StderrCapture {
 public:
  StderrCapture();   // starts capturing
  ~StderrCapture();  // stops, if stop() was not called
  // Stops capturing and returns everything written meanwhile.
  std::string stop();
  bool ok() const { return ok_; }  // false if redirection could not be set up

 private:
  int saved_ = -1;
  int file_ = -1;
  bool ok_ = false;
  std::string path_;
};

// Splits captured text into lines, dropping empty ones (the drive module's
// request diagnostics start with a line feed).
std::vector<std::string> nonEmptyLines(const std::string& text);

}  // namespace harness

#endif
