// The samples of a genotype input and the pools chosen from them (see sampleLists.h).
#include "input/sampleLists.h"

#include <set>
#include <unordered_map>

#include "common/error.h"
#include "input/textFields.h"
#include "input/lineReader.h"

namespace trevasc {

// Turns the sample names of list files into indices into the input's sample vector and forms the
// patient, control and frequency sets from them. selectSamples calls readSampleList once for each
// list given and otherwise falls back on phenotypes or on every sample. The results are plain
// indices, so the vector must keep its order while they are in use. A name that cannot be resolved
// ends the run.
std::vector<int> readSampleList(const std::string& path, const std::vector<InputSample>& samples, bool plink) {
  std::unordered_map<std::string, int> byName, byFidIid;
  for (size_t i = 0; i < samples.size(); ++i) {
    // emplace keeps the first entry, so when two samples share a name the name leads to the
    // earlier one.
    byName.emplace(samples[i].name, int(i));
    // The tab keeps the pairs "ab", "c" and "a", "bc" apart as keys.
    if (plink) byFidIid.emplace(samples[i].fid + '\t' + samples[i].iid, int(i));
  }
  LineReader in;
  if (!in.openTable(path)) trevasc::fatal("ERROR: Cannot open sample list %s.\n", path.c_str());
  std::vector<int> out;
  // Holds indices rather than texts, so a PLINK sample listed once by name and once by FID and IID
  // still counts as named twice.
  std::set<int> seen;
  std::string_view line;
  std::vector<std::string_view> f;
  while (in.next(line)) {
    std::string_view t = trimBlanks(line);
    if (t.empty() || t[0] == '#') continue;
    int index = -1;
    std::string shown(t);
    if (plink) {
      splitBlanks(t, f);
      if (f.size() == 1) {
        auto it = byName.find(std::string(f[0]));
        if (it != byName.end()) index = it->second;
      } else if (f.size() == 2) {
        auto it = byFidIid.find(std::string(f[0]) + '\t' + std::string(f[1]));
        if (it != byFidIid.end()) index = it->second;
      } else {
        trevasc::fatal("ERROR: Line %ld of sample list %s holds more than FID and IID.\n", in.lineNumber(), path.c_str());
      }
    } else {
      // Without PLINK input the whole trimmed line is the name, inner blanks included.
      auto it = byName.find(shown);
      if (it != byName.end()) index = it->second;
    }
    if (index < 0) trevasc::fatal("ERROR: Sample %s named in %s is not in the input.\n", shown.c_str(), path.c_str());
    if (!seen.insert(index).second)
      trevasc::fatal("ERROR: Sample %s is named twice in %s.\n", shown.c_str(), path.c_str());
    out.push_back(index);
  }
  if (out.empty()) trevasc::fatal("ERROR: Sample list %s names no sample.\n", path.c_str());
  return out;
}

Selection selectSamples(const std::vector<InputSample>& samples, bool plink, const std::string& patientsPath,
                        const std::string& controlsPath, const std::string& freqPath,
                        const char* phenotypeFile) {
  Selection sel;
  if (!patientsPath.empty() || !controlsPath.empty()) {
    if (patientsPath.empty()) trevasc::fatal("ERROR: --controls needs --patients as well.\n");
    sel.patients = readSampleList(patientsPath, samples, plink);
    if (!controlsPath.empty()) sel.controls = readSampleList(controlsPath, samples, plink);
    // Each list was checked for repeats only within itself, so the overlap between the two needs
    // its own test.
    std::set<int> p(sel.patients.begin(), sel.patients.end());
    for (int c : sel.controls)
      if (p.count(c))
        trevasc::fatal("ERROR: Sample %s is named both as a patient and as a control.\n", samples[c].name.c_str());
    sel.poolsFrom = "the sample lists";
  } else if (plink) {
    // Phenotypes 2, 1, 0, 2 give patients {0, 3} and controls {1}; sample 2 joins neither pool. No
    // controls at all is accepted, no patients is not.
    for (size_t i = 0; i < samples.size(); ++i) {
      if (samples[i].phenotype == 2) sel.patients.push_back(int(i));
      else if (samples[i].phenotype == 1) sel.controls.push_back(int(i));
    }
    if (sel.patients.empty())
      trevasc::fatal("ERROR: No patient: the %s file marks no sample as affected (phenotype 2); name the patients "
            "with --patients.\n", phenotypeFile);
    sel.poolsFrom = std::string("the ") + phenotypeFile + " phenotypes";
  } else {
    for (size_t i = 0; i < samples.size(); ++i) sel.patients.push_back(int(i));
    sel.poolsFrom = "all samples (no --patients list)";
  }
  if (!freqPath.empty()) {
    sel.freq = readSampleList(freqPath, samples, plink);
    sel.freqFrom = "the " + std::to_string(sel.freq.size()) + " samples of " + freqPath;
  } else {
    // The pools are disjoint on every route above, so no sample is counted twice; the example
    // gives {0, 3, 1}.
    sel.freq = sel.patients;
    sel.freq.insert(sel.freq.end(), sel.controls.begin(), sel.controls.end());
    sel.freqFrom = "the " + std::to_string(sel.freq.size()) + " exported samples";
  }
  return sel;
}

}  // namespace trevasc
