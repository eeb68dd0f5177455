"""The sheet of cohorts the workflow runs, and the table of every cohort's top locus it writes.

The sheet is tab-separated with a header line; lines that begin with '#' and blank lines are
skipped.  One row per cohort (a family or a study):

  cohort            name of the cohort: letters, digits, '.', '_', '-' (required, unique)
  genotypes         a VCF or BCF file, or the prefix of a PLINK fileset (required)
  format            vcf, bfile (.bed/.bim/.fam) or file (.ped/.map); empty: vcf for a name
                    ending in .vcf, .vcf.gz or .bcf, bfile when PREFIX.bed exists, file when
                    PREFIX.ped exists
  map               the genetic map: a file, a folder or a pattern with {chr} (required)
  patients          sample IDs of the patient pool, one a line (empty: the programs' default)
  controls          sample IDs of the control pool (empty: the programs' default)
  freq_from         must be empty: the programs take the allele frequencies from the pools
  cutoff            the RHS cutoff in cM (empty: the best cutoff of the cohort's sweep)
  input_options     further options of both programs for reading the genotypes (such as
                    --mask segdups.bed --min-gq 20); 'import_options' is its older name
  options           further options of both trevasc and pellun (such as --min-snps 50)
  analysis_options  further options of trevasc alone (such as --genes genes.gtf.gz)

Only 'cohort', 'genotypes' and 'map' must be there; a column left out is empty in every row.
Paths are relative to the folder the workflow runs in.
"""
import csv
import math
import os
import re
import shlex

REQUIRED = ["cohort", "genotypes", "map"]
OPTIONAL = ["format", "patients", "controls", "freq_from", "cutoff", "input_options", "import_options",
            "options", "analysis_options"]
OPTION_COLUMNS = ("input_options", "options", "analysis_options")
# Options of the importer that the programs reading the genotypes straight in do not take.
IMPORTER_ONLY = {
    "--error-rate": "the programs take the importer's suspected genotyping error rate, 0.01",
    "--map-layout": "the programs tell the map's layout from its name, header and columns",
    "--freq-from": "the programs take the allele frequencies from the pools",
    "--out": "the workflow names the output folders",
}
# The importer's default, kept by older sheets: the programs always keep the X slot free.
DROPPED = {"--reserve-x"}
FORMATS = {"vcf": "--vcf", "bfile": "--bfile", "file": "--file"}
NAME = re.compile(r"^[A-Za-z0-9._-]+$")


class SheetError(Exception):
    pass


def read_sheet(path):
    """The cohorts of the sheet, in its order: a dict of column -> value per cohort."""
    with open(path, newline="") as f:
        lines = [(n, line) for n, line in enumerate(f, 1) if line.strip() and not line.startswith("#")]
    if not lines:
        raise SheetError(f"{path}: no header line")
    header_number, header = lines[0]
    columns = header.rstrip("\r\n").split("\t")
    for column in columns:
        if column not in REQUIRED + OPTIONAL:
            raise SheetError(f"{path}, line {header_number}: unknown column '{column}' "
                             f"(columns: {', '.join(REQUIRED + OPTIONAL)})")
    if len(set(columns)) != len(columns):
        raise SheetError(f"{path}, line {header_number}: a column is named twice")
    if "input_options" in columns and "import_options" in columns:
        raise SheetError(f"{path}, line {header_number}: 'import_options' is the older name of "
                         "'input_options': give one of them")
    for column in REQUIRED:
        if column not in columns:
            raise SheetError(f"{path}, line {header_number}: the column '{column}' is missing")
    cohorts = {}
    for number, line in lines[1:]:
        fields = next(csv.reader([line.rstrip("\r\n")], delimiter="\t", quoting=csv.QUOTE_NONE))
        if len(fields) > len(columns):
            raise SheetError(f"{path}, line {number}: {len(fields)} fields for {len(columns)} columns")
        row = {column: "" for column in REQUIRED + OPTIONAL}
        row.update({column: value.strip() for column, value in zip(columns, fields)})
        older_name = row.pop("import_options")
        row["input_options"] = row["input_options"] or older_name
        where = f"{path}, line {number}"
        for column in REQUIRED:
            if not row[column]:
                raise SheetError(f"{where}: '{column}' is empty")
        if not NAME.match(row["cohort"]):
            raise SheetError(f"{where}: cohort name '{row['cohort']}' may hold only letters, digits, '.', '_', '-'")
        if row["cohort"] in cohorts:
            raise SheetError(f"{where}: cohort '{row['cohort']}' is named twice")
        row["format"] = genotype_format(row, where)
        if row["cutoff"]:
            try:
                value = float(row["cutoff"])
            except ValueError:
                value = math.nan
            if not (math.isfinite(value) and value >= 0):
                raise SheetError(f"{where}: cutoff '{row['cutoff']}' is not a number of at least 0")
        if row["freq_from"]:
            raise SheetError(f"{where}: freq_from: {IMPORTER_ONLY['--freq-from']} (both of them); "
                             "leave the column empty")
        for column in OPTION_COLUMNS:
            try:
                words = shlex.split(row[column])
            except ValueError as e:
                raise SheetError(f"{where}: {column}: {e}")
            for word in words:
                option = word.split("=", 1)[0]
                if option in IMPORTER_ONLY:
                    raise SheetError(f"{where}: {column}: {option} is an option of trevasc-import "
                                     f"alone ({IMPORTER_ONLY[option]})")
            row[column] = [word for word in words if word not in DROPPED]
        cohorts[row["cohort"]] = row
    if not cohorts:
        raise SheetError(f"{path}: no cohort")
    return cohorts


def genotype_format(row, where):
    given = row["format"]
    if given:
        if given not in FORMATS:
            raise SheetError(f"{where}: format '{given}' is not one of {', '.join(FORMATS)}")
        return given
    source = row["genotypes"]
    if source.endswith((".vcf", ".vcf.gz", ".bcf")):
        return "vcf"
    if os.path.exists(source + ".bed"):
        return "bfile"
    if os.path.exists(source + ".ped"):
        return "file"
    raise SheetError(f"{where}: cannot tell the format of '{source}' (not .vcf, .vcf.gz or .bcf, "
                     f"and neither {source}.bed nor {source}.ped exists): give it in the column 'format'")


def genotype_files(row):
    """The files the programs read for the genotypes."""
    source = row["genotypes"]
    if row["format"] == "bfile":
        return [source + ext for ext in (".bed", ".bim", ".fam")]
    if row["format"] == "file":
        return [source + ext for ext in (".ped", ".map")]
    return [source]


def input_files(row, program):
    """The files a program reads for the cohort: genotypes, pool lists and the map when it is one
    file (a folder or a {chr} pattern is read as it is)."""
    files = genotype_files(row)
    files += [row[column] for column in pool_columns(program) if row[column]]
    if os.path.isfile(row["map"]):
        files.append(row["map"])
    return files


def pool_columns(program):
    # pellun sweeps the patient pool alone and refuses a control list.
    return ("patients",) if program == "pellun" else ("patients", "controls")


def program_arguments(row, program):
    """The words of a program's command line for the cohort's genotype input and options, as
    read straight from the genotype source (the output folder and the cutoff come beside)."""
    words = [FORMATS[row["format"]], row["genotypes"], "--map", row["map"]]
    for column in pool_columns(program):
        if row[column]:
            words += ["--" + column, row[column]]
    words += row["input_options"] + row["options"]
    if program == "trevasc":
        words += row["analysis_options"]
    return words


def best_cutoff(sweep_table):
    """The cutoff marked best ('*') in a cutoff_sweep.tsv; None when there is none."""
    with open(sweep_table, newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    for row in rows:
        if row.get("best") == "*":
            return row["cutoff_cM"]
    return None


def sweep_cautions(pellun_log):
    """The cautions pellun's summary (at the end of its pellun.log) gives on its best cutoff,
    joined with '; ' (empty: none)."""
    with open(pellun_log) as f:
        lines = f.read().splitlines()
    summary_start = max((n for n, line in enumerate(lines) if line.startswith("pellun: finished")), default=None)
    if summary_start is None:
        raise SheetError(f"{pellun_log}: no summary of a finished run")
    return "; ".join(line[len("caution: "):] for line in lines[summary_start:] if line.startswith("caution: "))


# The columns of a cohort's top locus in the table, from its candidate_loci.tsv: the critical
# interval, the locus's extent, its patients and controls, its haplotype groups, its flags and
# genes.  The columns a run writes only with a control pool, --families or a gene table are
# empty for a cohort whose run has none.
TOP_LOCUS_COLUMNS = [
    "chromosome", "critical_start_bp", "critical_end_bp", "critical_length_Mb", "critical_length_cM",
    "critical_snps", "critical_first_rsID", "critical_last_rsID",
    "start_bp", "end_bp", "length_Mb", "length_cM", "snps",
    "locus_patients", "patients", "patient_samples", "families",
    "controls", "control_samples", "controls_same_haplotype", "same_haplotype_control_samples",
    "controls_other_haplotype",
    "haplotypes", "largest_haplotype", "largest_haplotype_samples", "discordant_snps",
    "minus_log10_P", "minus_log10_P_exact", "minus_log10_P_haplotype",
    "flags", "critical_flags", "genes",
]
OPTIONAL_LOCUS_COLUMNS = {"families", "controls", "control_samples", "controls_same_haplotype",
                          "same_haplotype_control_samples", "controls_other_haplotype", "minus_log10_P",
                          "minus_log10_P_exact", "minus_log10_P_haplotype", "genes"}
TABLE_COLUMNS = ["cohort", "cutoff_cM", "cutoff_from", "sweep_best_cM", "sweep_cautions", "loci"] + TOP_LOCUS_COLUMNS


def top_locus(loci_table):
    """The number of loci and the rank-1 row (None: no locus) of a candidate_loci.tsv."""
    with open(loci_table, newline="") as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    header = lines[0]
    missing = [c for c in TOP_LOCUS_COLUMNS if c not in header and c not in OPTIONAL_LOCUS_COLUMNS]
    if missing:
        raise SheetError(f"{loci_table}: no column {', '.join(missing)}")
    rows = lines[1:]
    return len(rows), (dict(zip(header, rows[0])) if rows else None)


def write_top_table(path, entries):
    """One line per cohort: its cutoff, where it came from, the sweep's best cutoff and cautions,
    its number of loci and the columns of its top locus (empty without a locus).  entries: dicts
    with cohort, cutoff_cM, cutoff_from, sweep_best_cM, sweep_cautions and loci_table, in the
    sheet's order."""
    with open(path, "w") as f:
        f.write("\t".join(TABLE_COLUMNS) + "\n")
        for entry in entries:
            count, top = top_locus(entry["loci_table"])
            fields = [entry[c] for c in TABLE_COLUMNS[:5]] + [str(count)]
            fields += [(top or {}).get(c, "") for c in TOP_LOCUS_COLUMNS]
            f.write("\t".join(fields) + "\n")
