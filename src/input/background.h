// Background stretches: the parts of each analysed chromosome free of large
// gaps, drawn as the covered genome in the figures.
#pragma once

namespace trevasc {

struct Store;

void buildBackgroundStretches(Store& store);

}  // namespace trevasc
