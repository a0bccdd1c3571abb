// SPDX-License-Identifier: Apache-2.0
// Included first in every ARM64 compile. mingw-w64's headers name stderr
// through __acrt_iob_func, which only the UCRT exports; msvcrt.dll, which
// Windows on ARM64 ships natively, exports __iob_func, and stderr is the
// third FILE of the array it returns (stdio.h declares __iob_func).
#pragma once
#include <stdio.h>
#undef stdin
#undef stdout
#undef stderr
#define stdin (&__iob_func()[0])
#define stdout (&__iob_func()[1])
#define stderr (&__iob_func()[2])
