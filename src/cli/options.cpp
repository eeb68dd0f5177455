// The option table of trevasc and pellun: every option of the two programs
// declared once, with the checks of its value and the field it fills.
#include "cli/options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/numberText.h"
#include "common/parallel.h"
#include "input/analysisFile.h"
#include "input/readFilters.h"

namespace trevasc::cli {

namespace {

// A whole decimal number filling the whole text, within the range of T.
template <typename T>
std::optional<T> wholeNumber(std::string_view text) {
    // std::from_chars takes no plus sign, so one is dropped here and "+5" reads as 5. A plus
    // before a minus is kept and fails the next test; if it were dropped, "+-5" would read as -5.
    // A lone "+" is kept and refused as well.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return std::nullopt;
    T value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character that does not belong to the number,
    // so the end has to be compared too: "12kb" stops after the 2 and is refused. A number beyond
    // the range of T comes back as an error in ec.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string quoted(std::string_view value) {
    std::string text(1, '\'');
    text.append(value);
    text.push_back('\'');
    return text;
}

// "ERROR: --name 'VALUE' PROBLEM\n", the line of a value that its option refuses.
std::string badValue(std::string_view name, std::string_view value, std::string_view problem) {
    // The line has to be complete, prefix and line break included, because parseArguments passes a
    // store's text on unchanged. The prefix is the default errorPrefix of CommandLineRules; a
    // program that sets another one would show two styles of error line.
    std::string line = "ERROR: ";
    line.append(name).append(" ").append(quoted(value)).append(" ").append(problem).append("\n");
    return line;
}

// The two tests have separate messages, so text that is no finite number is told apart from a
// number that isCutoff refuses. The field is written only after both.
std::string storeCutoff(RunOptions& options, std::string_view name, std::string_view value) {
    const auto number = finiteNumber(value);
    if (!number) return badValue(name, value, "is not a finite number of cM");
    if (!isCutoff(*number)) return badValue(name, value, "is below 0 cM; a cutoff is at least 0");
    options.cutoff = *number;
    return {};
}

// Each accepted value is added to the end of the list instead of replacing the one before, so the
// selections keep the order of the command line.
std::string storeSelect(RunOptions& options, std::string_view name, std::string_view value) {
    bool digit = false;
    // The loop does not stop at the first digit, since a line break anywhere in the value has to
    // be refused. Apart from that only the presence of a digit is checked: "2 x" passes and "a, b"
    // is refused.
    for (const char ch : value) {
        if (ch == '\n' || ch == '\r')
            return "ERROR: " + std::string(name) + " holds a line break; give each answer its own " +
                   std::string(name) + "\n";
        if (ch >= '0' && ch <= '9') digit = true;
    }
    if (!digit) return badValue(name, value, "names no patient number");
    options.selections.emplace_back(value);
    return {};
}

// The parser hands a flag an empty value, so there is nothing to check, and giving the flag again
// changes nothing.
std::string storeQuiet(RunOptions& options, std::string_view, std::string_view) {
    options.quiet = true;
    return {};
}

// This store and the others that take any text (storeGenes, storeVariants, storeFamilies,
// storeText, storeGenotypeInput) do not check for an empty value. They count on emptyIsMissing in
// their table entries, with which the parser refuses one first; a new entry for such a store needs
// that mark too.
std::string storeOutputDir(RunOptions& options, std::string_view, std::string_view value) {
    options.outputDir = std::string(value);
    return {};
}

std::string storeGenes(RunOptions& options, std::string_view, std::string_view value) {
    options.genesPath = std::string(value);
    return {};
}

std::string storeBuild(RunOptions& options, std::string_view name, std::string_view value) {
    // The comparison is exact, so "grch38" is refused. The table does not mark --build with
    // emptyIsMissing, so an empty value arrives here and is refused by the same test.
    if (value != "GRCh37" && value != "GRCh38") return badValue(name, value, "is neither GRCh37 nor GRCh38");
    options.genomeBuild = std::string(value);
    return {};
}

std::string storeGeneTypes(RunOptions& options, std::string_view name, std::string_view value) {
    // This holds for an empty value and for separators alone, such as ", ,". The type names
    // themselves are not checked, and the list is kept as typed.
    if (value.find_first_not_of(", ") == std::string_view::npos) return badValue(name, value, "names no gene type");
    options.geneTypes = std::string(value);
    return {};
}

std::string storeVariants(RunOptions& options, std::string_view, std::string_view value) {
    options.variantsPath = std::string(value);
    return {};
}

std::string storeFrequencyTag(RunOptions& options, std::string_view name, std::string_view value) {
    // The loop finds no fault in an empty value; emptyIsMissing in the table keeps that one out.
    // "gnomAD_AF" passes, while "AF-max" is refused for its hyphen. The ranges are written out, so
    // the locale has no effect on which letters count.
    for (const char ch : value)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' ||
              ch == '.'))
            return badValue(name, value, "is not an INFO field name (letters, digits, '_' and '.')");
    options.frequencyTag = std::string(value);
    return {};
}

std::string storeMaxFrequency(RunOptions& options, std::string_view name, std::string_view value) {
    const auto number = finiteNumber(value);
    // Both ends are allowed, so 0 and 1 pass. The test for a number has to come first, because the
    // other two read it.
    if (!number || *number < 0 || *number > 1) return badValue(name, value, "is not a frequency from 0 to 1");
    // -0 gets past the test above, since -0.0 < 0 is false. It is stored as plain 0.0, so that no
    // "-0" turns up where the value is printed.
    options.maxFrequency = *number == 0 ? 0.0 : *number;
    return {};
}

std::string storeFamilies(RunOptions& options, std::string_view, std::string_view value) {
    options.familiesPath = std::string(value);
    return {};
}

std::string storeRanking(RunOptions& options, std::string_view name, std::string_view value) {
    // The flag is set for both words, not for "classic" alone, so that a later "--ranking
    // haplotype" takes back an earlier "--ranking classic".
    if (value == "haplotype") {
        options.classicRanking = false;
    } else if (value == "classic") {
        options.classicRanking = true;
    } else {
        return badValue(name, value, "is neither haplotype nor classic");
    }
    return {};
}

// A whole number of at least `least` for the option `name`, kept in `field`.
template <typename T>
std::string storeWhole(std::optional<T>& field, std::string_view name, T least, std::string_view value) {
    // T is deduced from the field and from `least` together, so a caller's literal must have
    // exactly the field's type, or the call does not compile: 1L for a long, 1 for the int of
    // --threads. The range of T is the only upper bound applied here.
    const auto number = wholeNumber<T>(value);
    // One message serves every refusal. For --min-snps, where `least` is 1, the values "0", "-3",
    // "2.5" and a number too large for a long all end here, and the field keeps what it held
    // before.
    if (!number || *number < least) return badValue(name, value, "is not a whole number of at least " + std::to_string(least));
    field = *number;
    return {};
}

// A finite number of at least 0 for the option `name`, kept in `field` (-0 as 0).
std::string storeLength(std::optional<double>& field, std::string_view name, std::string_view value) {
    const auto number = finiteNumber(value);
    if (!number || *number < 0) return badValue(name, value, "is not a finite number of at least 0");
    field = *number == 0 ? 0.0 : *number;
    return {};
}

// The short stores from here on fix only the field and the lowest value, while the test and its
// wording come from storeWhole or storeLength. The help in the table states the same bound in
// words, so the two have to be changed together.
std::string storeMinSnps(RunOptions& options, std::string_view name, std::string_view value) {
    return storeWhole(options.minSnps, name, 1L, value);
}

std::string storeMinKb(RunOptions& options, std::string_view name, std::string_view value) {
    return storeLength(options.minKb, name, value);
}

std::string storePassKb(RunOptions& options, std::string_view name, std::string_view value) {
    return storeLength(options.passKb, name, value);
}

// 0 is a valid count of calls, so the bound is 0 here, while the margin of --het-margin starts at
// 1.
std::string storeHetCalls(RunOptions& options, std::string_view name, std::string_view value) {
    return storeWhole(options.hetCalls, name, 0L, value);
}

std::string storeHetMargin(RunOptions& options, std::string_view name, std::string_view value) {
    return storeWhole(options.hetMargin, name, 1L, value);
}

std::string storeCrossGaps(RunOptions& options, std::string_view name, std::string_view value) {
    const auto answer = yesOrNo(value);
    // The test asks whether there is an answer, not what it is: "no" is a valid value and has to
    // get past this line.
    if (!answer) return badValue(name, value, "is neither yes nor no");
    options.crossGaps = *answer;
    return {};
}

std::string storeThreads(RunOptions& options, std::string_view name, std::string_view value) {
    // A whole number of at least 1 is already stored after this call. The rest looks only for
    // numbers above the limit and otherwise returns this result, empty or not.
    std::string problem = storeWhole(options.threads, name, 1, value);
    // A whole number above the limit, also one beyond the range of an int.
    std::string_view digits = value.size() > 1 && value[0] == '+' ? value.substr(1) : value;
    // Anything but plain digits, such as "-5", "2.5" or an empty value, cannot be a number above
    // the limit, so the answer of storeWhole stands.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return problem;
    // Leading zeros go first, so that the length tells the size: "0008" becomes "8". For "0"
    // nothing but zeros is found, the search gives npos, and std::min limits the cut to the length
    // of the text.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    // The length is tested before std::stoi, which throws on a number beyond an int. Five digits
    // or more count as above the limit, which holds as long as kMaxThreads is below 10000. "2000"
    // has four digits and is caught by the comparison. No digits left means that the value was 0,
    // which storeWhole has already refused.
    if (digits.size() <= 4 && (digits.empty() || std::stoi(std::string(digits)) <= kMaxThreads)) return problem;
    // storeWhole has kept a value such as 2000, so the field has to be emptied again. For
    // 99999999999 it kept nothing and called the value no whole number; the message below takes
    // the place of that one.
    options.threads.reset();
    return badValue(name, value, "is more than " + std::to_string(kMaxThreads) + ", the most threads a run uses");
}

// A text value kept in `field` (empty is refused as missing by the table).
template <std::optional<std::string> RunOptions::*field>
std::string storeText(RunOptions& options, std::string_view, std::string_view value) {
    // The field is a template argument and not a captured value, so each instance is a plain
    // function and fits the function pointer that the table holds as a store.
    options.*field = std::string(value);
    return {};
}

// One genotype input: --vcf, --bfile or --file, once.
template <std::optional<std::string> RunOptions::*field>
std::string storeGenotypeInput(RunOptions& options, std::string_view name, std::string_view value) {
    // All three fields are tested, whichever option is given, so a second genotype input is
    // refused even when it repeats the first one word for word. Here the last value does not win.
    if (options.vcf || options.bfile || options.pedFile)
        return "ERROR: " + std::string(name) + ": give one genotype input, --vcf FILE, --bfile PREFIX or --file PREFIX\n";
    options.*field = std::string(value);
    return {};
}

std::string storeKeepIndels(RunOptions& options, std::string_view, std::string_view) {
    options.keepIndels = true;
    return {};
}

// 0 is accepted, and since the field is an optional, a given 0 can still be told from an option
// that was not given. The same goes for storeMinDepth.
std::string storeMinQuality(RunOptions& options, std::string_view name, std::string_view value) {
    return storeWhole(options.minQuality, name, 0L, value);
}

std::string storeMinDepth(RunOptions& options, std::string_view name, std::string_view value) {
    return storeWhole(options.minDepth, name, 0L, value);
}

std::string storeAlleleBalance(RunOptions& options, std::string_view name, std::string_view value) {
    // The two numbers serve only the check and are then dropped. The options keep the range as
    // text, so whoever uses it has to parse it again.
    double low = 0, high = 0;
    if (!parseBalanceRange(value, low, high))
        return badValue(name, value, "is not a range LOW-HIGH of shares with 0 <= LOW < HIGH <= 1, such as 0.25-0.75");
    options.alleleBalance = std::string(value);
    return {};
}

std::string storeOutputs(RunOptions& options, std::string_view name, std::string_view value) {
    if (value != "all" && value != "readable") return badValue(name, value, "is neither all nor readable");
    options.outputs = std::string(value);
    return {};
}

constexpr Programs kBoth{Program::trevasc, Program::pellun};
// An entry with this set also carries a Refusal for pellun. Without one, pellun would answer
// "Unknown option" for a name that trevasc knows.
constexpr Programs kTrevasc{Program::trevasc};

// Both programs, in the order of their help.  An option of trevasc alone is
// refused by pellun with its reason.
const OptionTable<RunOptions>& runOptionTable() {
    // The table is built on the first call and shared by later ones, so it does not depend on the
    // order in which files are initialised. In each entry the inner braces fill the OptionEntry
    // part and the function after them is the store; an entry without a kind takes a value.
    // nullptr stands only where the parser calls no store: it returns at help and version, and
    // handles "--" before the lookup. The headings sit on options of both programs, as a heading
    // is printed only with its option.
    static const OptionTable<RunOptions> table{
        {{.kind = OptionKind::help,
          .name = "--help",
          .shortName = "-h",
          .help = "print this help and exit",
          .programs = kBoth,
          .heading = "Options:\n"},
         nullptr},
        {{.kind = OptionKind::version,
          .name = "--version",
          .help = "print the version and the build and exit",
          .programs = kBoth},
         nullptr},
        {{.name = "--cutoff",
          .valueName = "CM",
          .help = "the RHS cutoff in cM (a finite number), in place of the prompt; without --select, the selections "
                  "dialogue is skipped",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "its cutoffs are fixed"}},
         storeCutoff},
        {{.name = "--select",
          .valueName = "LIST",
          .help = "one answer of the selections dialogue: patient numbers such as \"2 7\" or 3,5; repeat it for more "
                  "selections, which are made in order; only for a run without controls",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it has no selections dialogue"}},
         storeSelect},
        {{.kind = OptionKind::flag,
          .name = "--quiet",
          .help = "print only warnings, errors and the final line",
          .helpAddition = {Program::trevasc, "; prompts are not shown either, so give the cutoff with --cutoff"},
          .programs = kBoth},
         storeQuiet},
        {{.name = "--output-dir",
          .valueName = "DIR",
          .help = "write the results into DIR in place of the analysis file's output directory",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeOutputDir},
        {{.name = "--genes",
          .valueName = "FILE",
          .help = "the gene table (in place of the analysis file's)",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it writes no gene table"},
          .emptyIsMissing = true},
         storeGenes},
        {{.name = "--build",
          .valueName = "BUILD",
          .help = "the genome build of the annotation's positions, GRCh37 or GRCh38: recorded with the results, and "
                  "without a gene table of its own the run lists the genes of the build's shipped table",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it writes no gene table"}},
         storeBuild},
        {{.name = "--gene-types",
          .valueName = "LIST",
          .help = "the gene types listed, comma-separated (such as protein_coding,lncRNA), or all; protein_coding by "
                  "default where the gene table gives types",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it writes no gene table"}},
         storeGeneTypes},
        {{.name = "--variants",
          .valueName = "FILE",
          .help = "VCF or BCF of the subjects' calls: lists each locus's variants for which the patients of its "
                  "critical interval are homozygous for the alternative allele in candidate_variants.tsv",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it lists no candidate regions"},
          .emptyIsMissing = true},
         storeVariants},
        {{.name = "--af-tag",
          .valueName = "TAG",
          .help = "the INFO field of the variants file that holds the allele frequency (a Float, such as gnomAD_AF)",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it lists no candidate regions"},
          .emptyIsMissing = true},
         storeFrequencyTag},
        {{.name = "--max-af",
          .valueName = "F",
          .help = "leave out the variants whose allele frequency (--af-tag) is above F (0 to 1)",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it lists no candidate regions"}},
         storeMaxFrequency},
        {{.name = "--families",
          .valueName = "FILE",
          .help = "the patients' families, a line per patient: sample name and family name; patients of one family "
                  "count once in the loci's evidence",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it ranks no loci"},
          .emptyIsMissing = true},
         storeFamilies},
        {{.name = "--ranking",
          .valueName = "HOW",
          .help = "how regions and loci are ranked: haplotype, the default (the exact test of the largest haplotype "
                  "group's families against the controls of its haplotype), or classic (the classic P value)",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it ranks no loci"}},
         storeRanking},
        {{.name = "--min-snps",
          .valueName = "N",
          .help = "an RHS needs at least N SNPs (a whole number, at least 1)",
          .programs = kBoth},
         storeMinSnps},
        {{.name = "--min-kb",
          .valueName = "KB",
          .help = "an RHS needs at least KB kb (a number, at least 0)",
          .programs = kBoth},
         storeMinKb},
        {{.name = "--pass-kb",
          .valueName = "KB",
          .help = "a run of at least KB kb passes the cutoff whatever its length in cM (a number, at least 0; 0, the "
                  "default: none)",
          .programs = kBoth},
         storePassKb},
        {{.name = "--het-calls",
          .valueName = "N",
          .help = "an RHS may hold up to N lone heterozygous calls (a whole number, at least 0; 0, the default: none)",
          .programs = kBoth},
         storeHetCalls},
        {{.name = "--het-margin",
          .valueName = "N",
          .help = "a lone call has at least N SNPs on each side before the next heterozygous call or cut (a whole "
                  "number, at least 1; 20 by default)",
          .programs = kBoth},
         storeHetMargin},
        {{.name = "--cross-gaps",
          .valueName = "YES|NO",
          .help = "YES: a run goes on across a large gap between SNPs, and its kb leave the gaps out; NO, the "
                  "default: a large gap ends every run",
          .programs = kBoth},
         storeCrossGaps},
        {{.name = "--threads",
          .valueName = "N",
          .help = "the number of threads to use (a whole number, 1 to 1024)",
          .programs = kBoth},
         storeThreads},
        {{.name = "--outputs",
          .valueName = "SET",
          .help = "all, the default: every file of the run; readable: the readable results only (the result "
                  "tables, the report, the run record; pellun's sweep table and page), without the bulk text and "
                  "figure files",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeOutputs},
        {{.name = "--vcf",
          .valueName = "FILE",
          .help = "read the genotypes straight from a VCF or BCF (plain, gzip or bgzip)",
          .programs = kBoth,
          .emptyIsMissing = true,
          .heading = "Genotype input, in place of the analysis file's annotation and pools:\n"},
         storeGenotypeInput<&RunOptions::vcf>},
        {{.name = "--bfile",
          .valueName = "PREFIX",
          .help = "read them from the PLINK fileset PREFIX.bed/.bim/.fam (SNP-major)",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeGenotypeInput<&RunOptions::bfile>},
        {{.name = "--file",
          .valueName = "PREFIX",
          .help = "read them from the PLINK text fileset PREFIX.ped/.map",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeGenotypeInput<&RunOptions::pedFile>},
        {{.name = "--map",
          .valueName = "MAP",
          .help = "the genetic map: one file, a folder of files, or a pattern with {chr} (plain or gzip)",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeText<&RunOptions::geneticMap>},
        {{.name = "--patients",
          .valueName = "FILE",
          .help = "sample IDs of the patient pool, one a line (default: the PLINK phenotypes, or every VCF sample)",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeText<&RunOptions::patientList>},
        {{.name = "--controls",
          .valueName = "FILE",
          .help = "sample IDs of the control pool, one a line",
          .programs = kTrevasc,
          .refusal = {Program::pellun, "it analyses the patient pool only"},
          .emptyIsMissing = true},
         storeText<&RunOptions::controlList>},
        {{.kind = OptionKind::flag,
          .name = "--keep-indels",
          .help = "take biallelic indels as well (skipped by default, as multi-allelic sites are)",
          .programs = kBoth,
          .heading = "Variants and calls of the genotype input:\n"},
         storeKeepIndels},
        {{.name = "--mask",
          .valueName = "BED",
          .help = "leave out the variants in the regions of this BED file (segmental duplications, blocklists); "
                  "plain or gzip",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeText<&RunOptions::mask>},
        {{.name = "--min-gq",
          .valueName = "N",
          .help = "VCF/BCF: a call with a genotype quality (GQ) below N is a no-call",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeMinQuality},
        {{.name = "--min-dp",
          .valueName = "N",
          .help = "VCF/BCF: a call with a read depth (DP) below N is a no-call",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeMinDepth},
        {{.name = "--allele-balance",
          .valueName = "LOW-HIGH",
          .help = "VCF/BCF: a heterozygous call whose share of alternative reads (AD) lies outside LOW-HIGH "
                  "(e.g. 0.25-0.75) is a no-call",
          .programs = kBoth,
          .emptyIsMissing = true},
         storeAlleleBalance},
        {{.kind = OptionKind::endOfOptions,
          .name = "--",
          .help = "end of the options: the next argument is the analysis file",
          .programs = kBoth},
         nullptr},
    };
    return table;
}

// "      --cutoff CM" has 2 + 4 + 8 + 1 + 2 = 17 characters and is padded to column 22, and the
// help wraps at 80 - 22 = 58. gapAfterLongNames stays 0, so names of more than 20 characters, such
// as those of --gene-types LIST with 23, have their help on the next line.
constexpr HelpLayout kLayout{.indent = 2, .alignLongNames = true, .helpColumn = 22, .width = 80};

// helpText prints the intro and the end as written and wraps only the help of the options, so the
// line breaks here have to keep to the width by hand. The first line must begin with "Usage: ":
// listProgram takes it as the usage and puts the rest, with the second usage line, into the
// description.
const CommandLineRules kTrevascRules{
    .program = Program::trevasc,
    .summary = "homozygosity mapping of a patient pool and an optional control pool",
    .helpIntro = "Usage: trevasc [OPTIONS] ANALYSIS_FILE\n"
                 "       trevasc [OPTIONS] --vcf|--bfile|--file INPUT --map MAP --output-dir DIR\n"
                 "\n"
                 "Homozygosity mapping: finds the runs of homozygous SNPs (RHSs) of at least the\n"
                 "cutoff in every subject of the patient pool and of the optional control pool\n"
                 "named by ANALYSIS_FILE, counts how many subjects share an RHS at every SNP, and\n"
                 "writes the reports and EPS figures into the output directory.  Messages go to\n"
                 "standard error.\n"
                 "\n"
                 "Without --cutoff the cutoff is asked for on the console and read from standard\n"
                 "input, and so are the answers of the selections dialogue that ends a run\n"
                 "without controls.  With --cutoff nothing is read from standard input.\n"
                 "\n",
    .helpEnd = "\n"
               "An option's value may also follow an equals sign: --cutoff=2.\n"
               "Exit status: 0 when the run is completed, 1 on any error.\n",
    .layout = kLayout,
};

// These words are only printed. What pellun accepts or refuses is settled by the programs and
// refusals of the entries in runOptionTable, so a change there has to be carried over here.
// takesOperands keeps its default of true, which lets the analysis file through.
const CommandLineRules kPellunRules{
    .program = Program::pellun,
    .summary = "sweep of 100 RHS cutoffs with their false-positive and false-negative rates",
    .helpIntro = "Usage: pellun [OPTIONS] ANALYSIS_FILE\n"
                 "       pellun [OPTIONS] --vcf|--bfile|--file INPUT --map MAP --output-dir DIR\n"
                 "\n"
                 "RHS cutoff determination: finds the runs of homozygous SNPs (RHSs) of every\n"
                 "patient named by ANALYSIS_FILE for 100 cutoffs from 0.05 to 5 cM, prints the\n"
                 "mean false-positive and false-negative rates of each cutoff on standard error\n"
                 "and draws them into GraphOfErrors.ps in the output directory, with the same\n"
                 "sweep in cutoff_sweep.tsv (best cutoff marked) and cutoff_sweep.html beside it.\n"
                 "Nothing is read from standard input.\n"
                 "\n",
    .helpEnd = "\n"
               "An option's value may also follow an equals sign: --min-snps=20.\n"
               "The cutoffs of the sweep are fixed: --cutoff and --select are refused, and so\n"
               "are --genes, --build, --gene-types, --variants, --af-tag and --max-af.\n"
               "Exit status: 0 when the run is completed, 1 on any error.\n",
    .layout = kLayout,
};

// Any program but pellun gets the rules of trevasc. The parser and the help go by the program
// named in the rules, so another value of Program would be answered as trevasc.
const CommandLineRules& rulesOf(Program program) { return program == Program::pellun ? kPellunRules : kTrevascRules; }

}  // namespace

ParseResult parseCommandLine(Program program, int argc, const char* const* argv) {
    ParseResult result;
    // The stores write straight into result.options while the arguments are read, so after a fault
    // it may be partly filled.
    ParsedArguments parsed = runOptionTable().parse(rulesOf(program), result.options, argc, argv);
    result.action = parsed.action;
    result.text = std::move(parsed.text);
    // After --help, --version or a fault, the options that came earlier on the command line are
    // thrown away, so the caller gets defaults with such an action. After a full parse a single
    // operand becomes the analysis file; with any other number analysisFile keeps its default.
    if (parsed.action != ParseResult::Action::run) result.options = RunOptions();
    else if (parsed.operands.size() == 1) result.options.analysisFile = std::move(parsed.operands[0]);
    return result;
}

// The call goes to the member of OptionTable, which passes its entries to the helpText that takes
// rules. This overload only picks the rules by program.
std::string helpText(Program program) { return runOptionTable().helpText(rulesOf(program)); }

// No rules are needed here, since the program alone decides which entries are listed;
// programListing needs them for the usage, the description and the closing text.
std::vector<OptionListing> optionListing(Program program) { return runOptionTable().list(program); }

ProgramListing programListing(Program program) { return runOptionTable().listing(rulesOf(program)); }

}  // namespace trevasc::cli
