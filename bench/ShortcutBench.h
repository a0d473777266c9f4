// The workloads that set the module's line framing against builds of it
// without one of its shortcuts, each on the workloads that reach that
// shortcut: the ratio is the CPU time with the shortcut over that with its
// plain twin, so below 1x is what the shortcut buys. A second copy of the
// framing, against which every workload runs too, shows what being another
// copy of the same code alone moves a ratio.
#ifndef QORM_BENCH_SHORTCUTBENCH_H
#define QORM_BENCH_SHORTCUTBENCH_H

#include "PairedRuns.h"

namespace qorm_bench {

void RegisterShortcutWorkloads(Results& results);

} // namespace qorm_bench

#endif
