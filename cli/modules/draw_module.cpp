// The drawing module's entry point.
#include "cli/draw/chart.h"
#include "cli/draw/compare_chart.h"
#include "cli/draw/movers_chart.h"
#include "cli/draw/png.h"
#include "cli/modules/boundary.h"

extern "C" const qodds::DrawModule* quillora_odds_draw_module(const qodds::ModuleHost* host) {
    // The loader's Load reports this null as a module of another build.
    if (!qodds::AcceptHost(host)) return nullptr;
    // Filled by position, in the order of DrawModule's members; their four signatures differ, so a
    // swapped pair does not compile.
    static const qodds::DrawModule table{&qodds::RenderPng, &qodds::DrawHistoryChart,
                                         &qodds::DrawBracketComparison, &qodds::DrawMoversBoard};
    return &table;
}
