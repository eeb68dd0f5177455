// One RHS of a subject, as the shared-RHS scan keeps it for the level and
// subject files and the result tables.
#pragma once

#include <cstdint>

namespace trevasc {

// One RHS of a subject found in its pool's own run: table indices of its
// first and last SNP and the heterozygous calls strictly between them.
struct SubjectRhs {
    int32_t subject = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t hets = 0;
};

}  // namespace trevasc
