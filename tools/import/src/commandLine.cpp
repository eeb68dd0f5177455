// The command line of trevasc-import (see commandLine.h).
#include "commandLine.h"

#include <cstdio>
#include <cstdint>
#include <string>
#include <tuple>

#include "common/error.h"
#include "input/textFields.h"

namespace {

namespace cli = trevasc::cli;
using cli::OptionKind;

// The command line as read: the options, and the two values checked once every argument is read.
struct ImportCommandLine {
  imp::Options options;
  // These stay text because each needs a conversion or range check, which parseCommandLine makes
  // once the whole line is read. An empty string stands for an option that was not given.
  std::string layout, errorRate, minQuality, minDepth, balance;
};

// Used for parsing, for the fault text of badArguments and for programListing, so a change of
// wording here reaches all three. Designated initialisers must keep the order in which the struct
// declares its members.
const cli::CommandLineRules kRules{
    .program = cli::Program::trevascImport,
    .summary = "VCF, BCF and PLINK genotypes into the input files of trevasc and pellun",
    .helpIntro = "Usage: trevasc-import (--vcf FILE | --bfile PREFIX | --file PREFIX) --map MAP --out DIR [options]\n"
                 "Writes the annotation file, one genotyping file per sample and an analysis file for\n"
                 "trevasc and pellun into DIR.\n"
                 "\n",
    .layout = {.indent = 2, .helpColumn = 22},
    .takesOperands = false,
};

using Value = std::string_view;
constexpr cli::Programs kImport{cli::Program::trevascImport};

// The field of a text option.
template <std::string ImportCommandLine::*field>
std::string storeText(ImportCommandLine& c, Value, Value v) {
  // The field is a template argument, so each option gets a plain function of its own and its
  // table row needs no captured state. The value arrives as a view and is copied into a string
  // that c owns; a second call replaces the first value.
  c.*field = std::string(v);
  return {};
}
// The counterpart for fields inside c.options. It has to be a template of its own because a
// pointer to a member of imp::Options cannot be applied to an ImportCommandLine.
template <std::string imp::Options::*field>
std::string storeOption(ImportCommandLine& c, Value, Value v) {
  c.options.*field = std::string(v);
  return {};
}
// A flag can only be switched on here, never off. For reserveX, which starts as true, the call
// changes nothing, so --reserve-x is accepted without effect.
template <bool imp::Options::*field>
std::string storeFlag(ImportCommandLine& c, Value, Value) {
  c.options.*field = true;
  return {};
}

// Every option, in the order of the help; an empty value is a missing one.
const cli::OptionTable<ImportCommandLine>& optionTable() {
  // Built on the first call and shared afterwards, so parsing and the listing work from the same
  // rows. A heading belongs to the first row of its group: an option put in front of that row has
  // to take the heading over. The rows of --help and --version have no store function, because
  // parseCommandLine answers them through parsed.action.
  static const cli::OptionTable<ImportCommandLine> table{
      {{.name = "--vcf",
        .valueName = "FILE",
        .help = "VCF or BCF, plain or bgzip-compressed",
        .programs = kImport,
        .emptyIsMissing = true,
        .heading = "Input (one of):\n"},
       storeOption<&imp::Options::vcf>},
      {{.name = "--bfile",
        .valueName = "PREFIX",
        .help = "PLINK 1 binary fileset PREFIX.bed/.bim/.fam (SNP-major)",
        .programs = kImport,
        .emptyIsMissing = true},
       storeOption<&imp::Options::bfile>},
      {{.name = "--file",
        .valueName = "PREFIX",
        .help = "PLINK text fileset PREFIX.ped/.map",
        .programs = kImport,
        .emptyIsMissing = true},
       storeOption<&imp::Options::file>},
      {{.name = "--map",
        .valueName = "MAP",
        .help = "one file, a folder of files, or a pattern with {chr}\n"
                "(e.g. maps/chr{chr}.b37.gmap.gz); plain or gzip-compressed",
        .programs = kImport,
        .emptyIsMissing = true,
        .heading = "Genetic map:\n"},
       storeOption<&imp::Options::map>},
      {{.name = "--map-layout",
        .valueName = "NAME",
        .help = "pos-chr-cM, pos-rate-cM (one chromosome a file, named in the file\n"
                "name as in chr7.txt), chr-pos-rate-cM, plink-map or plink-bim\n"
                "(default: from the file name, the header and the columns)",
        .programs = kImport,
        .emptyIsMissing = true},
       storeText<&ImportCommandLine::layout>},
      {{.name = "--out",
        .valueName = "DIR",
        .help = "output folder (created when missing)",
        .programs = kImport,
        .emptyIsMissing = true,
        .heading = "Output:\n"},
       storeOption<&imp::Options::out>},
      {{.name = "--error-rate",
        .valueName = "R",
        .help = "suspected genotyping error rate written into the analysis file\n"
                "(0.01): trevasc turns the most isolated heterozygous calls into\n"
                "no-calls, at most about this share of the calls, so that a\n"
                "miscalled genotype does not cut a run of homozygosity in two;\n"
                "0 switches the screening off",
        .programs = kImport,
        .emptyIsMissing = true},
       storeText<&ImportCommandLine::errorRate>},
      {{.kind = OptionKind::flag,
        .name = "--reserve-x",
        .help = "the default, kept for older command lines: a placeholder line\n"
                "keeps the X slot free when no X variant is exported, so that\n"
                "every exported autosome is analysed",
        .programs = kImport},
       storeFlag<&imp::Options::reserveX>},
      {{.name = "--patients",
        .valueName = "FILE",
        .help = "sample IDs of the patient pool, one a line",
        .programs = kImport,
        .emptyIsMissing = true,
        .heading = "Samples:\n"},
       storeOption<&imp::Options::patients>},
      {{.name = "--controls",
        .valueName = "FILE",
        .help = "sample IDs of the control pool, one a line",
        .programs = kImport,
        .emptyIsMissing = true},
       storeOption<&imp::Options::controls>},
      {{.name = "--freq-from",
        .valueName = "FILE",
        .help = "sample IDs whose calls give the allele frequencies",
        .programs = kImport,
        .emptyIsMissing = true},
       storeOption<&imp::Options::freqFrom>},
      {{.kind = OptionKind::flag,
        .name = "--keep-indels",
        .help = "export biallelic indels as well",
        .programs = kImport,
        .heading = "Variants and calls:\n"},
       storeFlag<&imp::Options::keepIndels>},
      {{.name = "--mask",
        .valueName = "BED",
        .help = "leave out the variants in the regions of this BED file (segmental\n"
                "duplications, blocklists); plain or gzip-compressed",
        .programs = kImport,
        .emptyIsMissing = true},
       storeOption<&imp::Options::mask>},
      {{.name = "--min-gq",
        .valueName = "N",
        .help = "VCF/BCF: a call with a genotype quality (GQ) below N is a no-call",
        .programs = kImport,
        .emptyIsMissing = true},
       storeText<&ImportCommandLine::minQuality>},
      {{.name = "--min-dp",
        .valueName = "N",
        .help = "VCF/BCF: a call with a read depth (DP) below N is a no-call",
        .programs = kImport,
        .emptyIsMissing = true},
       storeText<&ImportCommandLine::minDepth>},
      {{.name = "--allele-balance",
        .valueName = "LOW-HIGH",
        .help = "VCF/BCF: a heterozygous call whose share of alternative reads (AD)\n"
                "lies outside LOW-HIGH (e.g. 0.25-0.75) is a no-call",
        .programs = kImport,
        .emptyIsMissing = true},
       storeText<&ImportCommandLine::balance>},
      {{.kind = OptionKind::help, .name = "--help", .shortName = "-h", .help = "this text", .programs = kImport,
        .heading = "\n"},
       nullptr},
      {{.kind = OptionKind::version, .name = "--version", .help = "version and build", .programs = kImport}, nullptr},
  };
  // The table is static, so the reference stays valid after the return.
  return table;
}

// A command-line fault: one line naming the option or the value.
[[noreturn]] void badCommandLine(const std::string& what) { trevasc::fatal("ERROR: %s\n", what.c_str()); }

// A fault of the command line as a whole, with where to look.
[[noreturn]] void badArguments(const std::string& what) {
  // The finished text is passed as an argument of "%s", so a percent sign typed by the user is
  // printed and not read as a format.
  trevasc::fatal("%s", cli::commandLineError(kRules, what).c_str());
}

// The quotes show where a value begins and ends, so that a stray blank in it can be seen in the
// message.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

namespace imp {

// Works in two stages: the table first stores the raw values in c, then they are converted and
// checked into o. The first fault ends the run, so only one is reported, and a bad value comes
// before a missing input, map or folder: "--min-gq x" without --map complains about --min-gq. For
// help and version, o is left untouched.
bool parseCommandLine(int argc, char** argv, Options& o) {
  ImportCommandLine c;
  const cli::ParsedArguments parsed = optionTable().parse(kRules, c, argc, argv);
  switch (parsed.action) {
    case cli::ParsedArguments::Action::help:
    case cli::ParsedArguments::Action::version:
      std::fputs(parsed.text.c_str(), stdout);
      return false;
    case cli::ParsedArguments::Action::error:
      // fatal does not return, which the [[noreturn]] helpers above rely on as well, so control
      // does not fall through into the run case.
      trevasc::fatal("%s", parsed.text.c_str());
    case cli::ParsedArguments::Action::run:
      break;
  }
  // Has to come before the conversions below: they write straight into o, and a later copy would
  // put the defaults back over their results.
  o = c.options;
  // Without the option, mapLayout keeps its default, MapLayout::Auto.
  if (!c.layout.empty() && !trevasc::parseMapLayout(c.layout, o.mapLayout))
    badCommandLine("--map-layout " + quoted(c.layout) +
                   " is not a layout: pos-chr-cM, pos-rate-cM, chr-pos-rate-cM, plink-map or plink-bim");
  // The range is half open: 0 is accepted and 1 is refused. The comparisons are written as
  // conditions to be met and then negated, so a NaN, for which both are false, is refused too.
  if (!c.errorRate.empty() &&
      !(trevasc::parseDouble(c.errorRate, o.errorRate) && o.errorRate >= 0 && o.errorRate < 1))
    badCommandLine("--error-rate " + quoted(c.errorRate) + " is not a number from 0 up to below 1");
  // Each tuple holds the option's name, its text and a pointer to its target, so the copy made by
  // the loop still writes into o. "--min-dp 10" gives n = 10 and minDepth = 10; an option not
  // given leaves n at 0, and that 0 is stored. Both targets must have the same type, or the list
  // of tuples does not compile.
  for (auto [name, text, value] : {std::tuple{"--min-gq", &c.minQuality, &o.callFilters.minQuality},
                                   std::tuple{"--min-dp", &c.minDepth, &o.callFilters.minDepth}}) {
    int64_t n = 0;
    // The upper limit keeps the cast to int below within range, as a 32-bit int ends at
    // 2147483647. Negative numbers are refused here.
    if (!text->empty() && !(trevasc::parseInt64(*text, n) && n >= 0 && n <= 1000000000))
      badCommandLine(std::string(name) + " " + quoted(*text) + " is not a whole number from 0 up to 1000000000");
    *value = int(n);
  }
  if (!c.balance.empty()) {
    if (!trevasc::parseBalanceRange(c.balance, o.callFilters.balanceLow, o.callFilters.balanceHigh))
      badCommandLine("--allele-balance " + quoted(c.balance) +
                     " is not a range LOW-HIGH of shares with 0 <= LOW < HIGH <= 1, such as 0.25-0.75");
    // Set only after both bounds were parsed, so the balance filter is not on without a valid
    // range.
    o.callFilters.balanceOn = true;
  }
  // Counts the inputs given: none makes 0 and --vcf with --bfile makes 2, and both are refused.
  // The main program relies on this, since it takes --file whenever the other two are empty.
  if (int(!o.vcf.empty()) + int(!o.bfile.empty()) + int(!o.file.empty()) != 1)
    badArguments("Give one input: --vcf FILE, --bfile PREFIX or --file PREFIX");
  // Must follow the conversions above, because any() looks at the filters as stored in
  // o.callFilters.
  if (o.callFilters.any() && o.vcf.empty())
    badArguments("--min-gq, --min-dp and --allele-balance read the FORMAT fields of a VCF or BCF; a PLINK "
                 "fileset has none");
  if (o.map.empty()) badArguments("--map MAP is required");
  if (o.out.empty()) badArguments("--out DIR is required");
  return true;
}

// Taken from the table and rules used for parsing, so an option added there is listed as well.
trevasc::cli::ProgramListing programListing() { return optionTable().listing(kRules); }

}  // namespace imp
