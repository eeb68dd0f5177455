// Placeholder until the segment table and the genome figures land.
#include "figures/figures.h"
namespace trevasc {
// Returns 0, the declared result for no segment marked, and leaves the start and end marks as they
// were.
int Set_up_start_end(Store&, uint64_t, int, int, int) { return 0; }
// The empty braces take the defaults of Rgb, so any grey level gives black (0, 0, 0).
Rgb colourRamp(double) { return {}; }
void writeGenomeFrameOpening(FILE*) {}
void writeCombinedPrologue(FILE*, const Store&) {}
void writeSelectionPrologue(FILE*) {}
// The path is not opened, so no file is created.
void Output_birds_eye_viewPS(Store&, Run&, const std::string&, int) {}
void foldOverlapDrawFigures(Store&, Run&, int) {}
void Output_start_end_text(Store&, const std::string&, const std::string&, int) {}
void Output_black_and_whitePS(Store&, const std::string&, int) {}
void OutputBlackAndWhiteText(Store&, const std::string&, int, int) {}
void Output_foldoverlap_textQZ(Store&, Run&, const std::string&, int, int, int, int) {}
}  // namespace trevasc
