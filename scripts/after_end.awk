# SPDX-License-Identifier: Apache-2.0
# Splits an emulated Wine run's standard error at the program's end, which
# the runner marks with a line holding MARK: Wine's own processes share that
# standard error and, under qemu, sometimes die in their exit path as the
# session closes ("wine: Unhandled page fault ...", "qemu: uncaught target
# signal 11"). Everything goes to LOGFILE; only what came before the end
# also goes to the screen.
#   awk -v mark=MARK -v logfile=LOGFILE -f after_end.awk
{ i = index($0, mark) }
i { if (i > 1) { printf "%s", substr($0, 1, i - 1) > "/dev/stderr"; print substr($0, 1, i - 1) >> logfile }
    print "(the program has ended; what follows came from Wine's own processes)" >> logfile
    ended = 1; next }
{ print >> logfile; fflush(logfile) }
!ended { print > "/dev/stderr"; fflush("/dev/stderr") }
