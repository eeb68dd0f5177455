#include "figures/figures.h"
namespace trevasc {
void fOutput_start_end_text(Store&, const std::string&, const std::string&, int) {}
}  // namespace trevasc
