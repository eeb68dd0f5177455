// The horizontal scale of the report's pictures, the spacing of their ticks
// and the Mb axis drawn with them.
#include <algorithm>
#include <cmath>
#include <string>

#include "report/reportParts.h"

namespace trevasc::report {

// A length of 0 counts as 1 bp, which keeps the division finite.
MbScale MbScale::fit(double left, double width, int64_t lengthBp) {
    MbScale s;
    s.left = left;
    s.unitsPerBp = width / static_cast<double>(std::max<int64_t>(lengthBp, 1));
    return s;
}

// Tries 1, 2 and 5 times rising powers of ten and takes the first that fits: span 37 with at most
// 8 ticks gives 5, as 37 / 5 = 7.4.
double niceStep(double span, int maxTicks) {
    if (!(span > 0) || maxTicks < 1) return 1;
    for (int e = static_cast<int>(std::floor(std::log10(span / maxTicks)));; ++e) {
        const double power = std::pow(10.0, e);
        for (double m : {1.0, 2.0, 5.0})
            if (span / (m * power) <= maxTicks + 1e-9) return m * power;
    }
}

int stepDecimals(double step) {
    if (!(step > 0) || step >= 1) return 0;
    // 0.5 gives 1 and 0.05 gives 2. The small subtraction keeps rounding noise from giving 0.01 a
    // third decimal.
    return std::min(12, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

namespace page {

void mbAxis(HtmlWriter& w, const MbScale& scale, int64_t fromBp, int64_t toBp, double yTop, double yBottom, bool both,
            int maxTicks) {
    const double span = std::max(mb(toBp - fromBp), 1e-6);
    const double step = niceStep(span, maxTicks);
    const int decimals = stepDecimals(step);
    // The first multiple of the step in the window: from 12.3 Mb with step 0.5 it is 12.5.
    const double firstTick = std::ceil(mb(fromBp) / step - 1e-9) * step;
    std::string label;
    for (int k = 0;; ++k) {
        // Multiplied, not summed, so rounding errors do not pile up.
        const double tick = firstTick + k * step;
        if (tick > mb(toBp) + 1e-9) break;
        const int64_t bp = static_cast<int64_t>(std::llround(tick * 1e6));
        const double x = scale.x(bp - fromBp);
        w.line(x, yTop, x, yBottom, "grid");
        label.clear();
        appendFixed(label, tick, decimals);
        w.svgText(x, yTop - 4, "tick", "middle", label);
        if (both) w.svgText(x, yBottom + 11, "tick", "middle", label);
    }
}

}  // namespace page

}  // namespace trevasc::report
