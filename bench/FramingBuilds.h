// The builds of the line framing that the suite sets side by side in one
// run: the module's own, in qorm::framing, and the bench's own builds of the
// same source (bench/CMakeLists.txt makes them), each in a namespace of its
// own: one with each shortcut replaced by its plain twin, one with PLT
// stubs, and a plain second copy. Every build's declarations are the
// module's header read once more with the namespace renamed, and a struct
// names each build's functions for the workloads, which take the build as a
// template argument.
#ifndef QORM_BENCH_FRAMINGBUILDS_H
#define QORM_BENCH_FRAMINGBUILDS_H

#include "LineFraming.h"

// The name `framing` is rescanned where the macro is used, so the struct
// names the build whose namespace `framing` stands for there.
#define QORM_BENCH_FRAMING_BUILD(Build)                                                            \
  struct Build {                                                                                   \
    using DebugLabels = qorm::framing::DebugLabels;                                                \
    static constexpr auto itemCount = &qorm::framing::ItemCount;                                   \
    static constexpr auto onDataLineReady = &qorm::framing::OnDataLineReady;                       \
    static constexpr auto isDataFinished = &qorm::framing::IsDataFinished;                         \
    static constexpr auto getDataLines = &qorm::framing::GetDataLines;                             \
    static constexpr auto getStringForDebug = &qorm::framing::GetStringForDebug;                   \
    static constexpr auto stringToInt = &qorm::framing::StringToInt;                               \
    static constexpr auto sizeToString = &qorm::framing::SizeToString;                             \
  };

namespace qorm_bench {
QORM_BENCH_FRAMING_BUILD(Shipped)
} // namespace qorm_bench

// The header's guard is lifted before each reading, and the macro that
// renames the namespace dropped after it.
#undef QORM_LINEFRAMING_H
#define framing framing_without_short_decimal
#include "LineFraming.h"
namespace qorm_bench {
QORM_BENCH_FRAMING_BUILD(WithoutShortDecimal)
} // namespace qorm_bench
#undef framing

#undef QORM_LINEFRAMING_H
#define framing framing_without_decimal_text
#include "LineFraming.h"
namespace qorm_bench {
QORM_BENCH_FRAMING_BUILD(WithoutDecimalText)
} // namespace qorm_bench
#undef framing

#undef QORM_LINEFRAMING_H
#define framing framing_without_debug_length
#include "LineFraming.h"
namespace qorm_bench {
QORM_BENCH_FRAMING_BUILD(WithoutDebugLength)
} // namespace qorm_bench
#undef framing

#undef QORM_LINEFRAMING_H
#define framing framing_with_plt
#include "LineFraming.h"
namespace qorm_bench {
QORM_BENCH_FRAMING_BUILD(WithPlt)
} // namespace qorm_bench
#undef framing

#undef QORM_LINEFRAMING_H
#define framing framing_copy
#include "LineFraming.h"
namespace qorm_bench {
QORM_BENCH_FRAMING_BUILD(Copy)
} // namespace qorm_bench
#undef framing

#undef QORM_BENCH_FRAMING_BUILD

#endif
