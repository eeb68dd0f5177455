// The samples of the input and the choice of patients, controls and frequency samples.
#pragma once

#include <string>
#include <vector>

namespace trevasc {

struct InputSample {
  std::string name;      // the sample ID used in lists and file names
  std::string fid, iid;  // PLINK family and individual IDs (empty for VCF)
  int phenotype = 0;     // PLINK: 2 affected, 1 unaffected, 0 anything else
  int sex = 0;           // PLINK: 1 male, 2 female, 0 unknown (VCF: 0)
};

// The sample lists of a run, as paths; empty: not given.
struct SampleLists {
  std::string patients, controls, freqFrom;
};

struct Selection {
  std::vector<int> patients, controls;  // input sample indices, in pool order
  std::vector<int> freq;                // samples whose calls give the allele frequencies
  std::string poolsFrom;                // how the pools were chosen, for the summary
  std::string freqFrom;                 // where the frequencies come from, for the summary
};

// Reads a sample list: one sample a line (blank lines and lines beginning with '#' skipped).
// For PLINK input a line may also hold "FID IID".
std::vector<int> readSampleList(const std::string& path, const std::vector<InputSample>& samples, bool plink);

// Without lists, PLINK pools come from the phenotypes of phenotypeFile (".fam" or ".ped").
Selection selectSamples(const std::vector<InputSample>& samples, bool plink, const std::string& patientsPath,
                        const std::string& controlsPath, const std::string& freqPath,
                        const char* phenotypeFile = ".fam");

}  // namespace trevasc
