// SPDX-License-Identifier: Apache-2.0
// --all-queries: the drive module's five queries, linked into this tool,
// run against the same drive and the physical drives, their records shown
// side by side so one sees which method yields which serial.
#ifndef KESTRUN_TOOLS_INSPECT_MODULE_QUERIES_H
#define KESTRUN_TOOLS_INSPECT_MODULE_QUERIES_H

#include <string>
#include <vector>

namespace inspect {

void printModuleQueries(const std::string& drive, const std::vector<int>& physical);

}  // namespace inspect

#endif
