#include "desktop/qt/column_widths.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace vl {

namespace {

long long Sum(const std::vector<int>& values) { return std::accumulate(values.begin(), values.end(), 0LL); }

// Adds `amount` to the widths in proportion to each one's `give`; the rounding goes to the
// last column that takes anything.
void Spread(std::vector<int>& widths, const std::vector<int>& give, long long amount) {
    const long long total = Sum(give);
    if (total <= 0 || amount == 0) return;
    long long done = 0;
    size_t last = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (give[i] <= 0) continue;
        const long long part = amount * give[i] / total;
        widths[i] += static_cast<int>(part);
        done += part;
        last = i;
    }
    widths[last] += static_cast<int>(amount - done);
}

}  // namespace

std::vector<int> FitColumnWidths(const std::vector<ColumnNeed>& columns, int room) {
    const size_t n = columns.size();
    room = std::max(room, 0);
    // Each step of giving way is the widths the columns have once it is taken in full.
    std::vector<int> natural(n), least(n), cut(n), shares(n);
    for (size_t i = 0; i < n; ++i) {
        const ColumnNeed& c = columns[i];
        least[i] = std::max(0, c.least);
        natural[i] = std::max(least[i], c.natural);
        cut[i] = c.cut > 0 ? std::min(c.cut, least[i]) : least[i];
        shares[i] = std::max(0, c.share);
    }
    auto mix = [&](const std::vector<int>& ofShared, const std::vector<int>& ofOthers) {
        std::vector<int> widths(n);
        for (size_t i = 0; i < n; ++i) widths[i] = shares[i] > 0 ? ofShared[i] : ofOthers[i];
        return widths;
    };
    const std::vector<std::vector<int>> steps = {natural, mix(least, natural), least, mix(cut, least), cut};

    std::vector<int> widths = steps.front();
    if (room >= Sum(widths)) {
        // Room to spare: to the shared columns by their shares (with none, to all by their widths).
        const bool shared = std::any_of(shares.begin(), shares.end(), [](int s) { return s > 0; });
        Spread(widths, shared ? shares : widths, room - Sum(widths));
        return widths;
    }
    for (size_t s = 1; s < steps.size(); ++s) {
        if (room < Sum(steps[s])) continue;
        // Between two steps: what the room leaves over the narrower one goes back to the columns
        // in proportion to what each gave up in that step.
        widths = steps[s];
        std::vector<int> gave(n);
        for (size_t i = 0; i < n; ++i) gave[i] = steps[s - 1][i] - steps[s][i];
        Spread(widths, gave, room - Sum(widths));
        return widths;
    }
    return steps.back();
}

}  // namespace vl
