#include "desktop/qt/column_widths.h"

#include <algorithm>
#include <cstddef>

namespace vl {

namespace {

// Takes `amount` off the widths in proportion to each one's `give`; the rounding goes to the
// last column that gives anything.
void Spread(std::vector<int>& widths, const std::vector<int>& give, long long amount, int sign) {
    long long total = 0;
    for (int g : give) total += g;
    if (total <= 0 || amount == 0) return;
    long long done = 0;
    size_t last = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (give[i] <= 0) continue;
        const long long part = amount * give[i] / total;
        widths[i] += sign * static_cast<int>(part);
        done += part;
        last = i;
    }
    widths[last] += sign * static_cast<int>(amount - done);
}

}  // namespace

std::vector<int> FitColumnWidths(const std::vector<ColumnNeed>& columns, int room) {
    const size_t n = columns.size();
    std::vector<int> widths(n, 0);
    if (n == 0) return widths;
    room = std::max(room, 0);
    long long naturalFixed = 0, leastShared = 0, leastAll = 0;
    std::vector<int> shares(n, 0), fixedSlack(n, 0), least(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const ColumnNeed& c = columns[i];
        least[i] = std::max(0, std::min(c.least, c.natural > 0 && c.share == 0 ? c.natural : c.least));
        leastAll += least[i];
        if (c.share > 0) {
            shares[i] = c.share;
            leastShared += least[i];
            widths[i] = least[i];
        } else {
            widths[i] = std::max(least[i], c.natural);
            naturalFixed += widths[i];
            fixedSlack[i] = widths[i] - least[i];
        }
    }
    const long long spare = room - naturalFixed - leastShared;
    if (spare >= 0) {
        // Room enough: what the fixed columns leave goes to the shared ones by their shares
        // (with no shared column, to the fixed ones by their widths).
        if (leastShared > 0 || std::any_of(shares.begin(), shares.end(), [](int s) { return s > 0; }))
            Spread(widths, shares, spare, 1);
        else
            Spread(widths, widths, spare, 1);
        return widths;
    }
    long long slack = 0;
    for (int s : fixedSlack) slack += s;
    if (-spare <= slack) {
        Spread(widths, fixedSlack, -spare, -1);
        return widths;
    }
    // Narrower than every column's least: each keeps the same part of it.
    widths = least;
    if (leastAll > 0) Spread(widths, least, leastAll - room, -1);
    for (int& w : widths) w = std::max(w, 0);
    return widths;
}

}  // namespace vl
