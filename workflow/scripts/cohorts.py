"""The sheet of cohorts the workflow runs, and the table of every cohort's top locus it writes.

The sheet is tab-separated with a header line; lines that begin with '#' and blank lines are
skipped.  One row per cohort (a family or a study):

  cohort            name of the cohort: letters, digits, '.', '_', '-' (required, unique)
  genotypes         a VCF or BCF file, or the prefix of a PLINK fileset (required)
  format            vcf, bfile (.bed/.bim/.fam) or file (.ped/.map); empty: vcf for a name
                    ending in .vcf, .vcf.gz or .bcf, bfile when PREFIX.bed exists, file when
                    PREFIX.ped exists
  map               the genetic map: a file, a folder or a pattern with {chr} (required)
  patients          sample IDs of the patient pool, one a line (empty: the importer's default)
  controls          sample IDs of the control pool (empty: none, or the importer's default)
  freq_from         sample IDs whose calls give the allele frequencies (empty: the default)
  cutoff            the RHS cutoff in cM (empty: the best cutoff of the cohort's sweep)
  import_options    further options of trevasc-import (such as --reserve-x --error-rate 0.01)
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
OPTIONAL = ["format", "patients", "controls", "freq_from", "cutoff", "import_options", "options",
            "analysis_options"]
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
        for column in ("import_options", "options", "analysis_options"):
            try:
                shlex.split(row[column])
            except ValueError as e:
                raise SheetError(f"{where}: {column}: {e}")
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
    """The files the importer reads for the genotypes."""
    source = row["genotypes"]
    if row["format"] == "bfile":
        return [source + ext for ext in (".bed", ".bim", ".fam")]
    if row["format"] == "file":
        return [source + ext for ext in (".ped", ".map")]
    return [source]


def import_arguments(row, out):
    """The command line of trevasc-import, as a list of words."""
    words = [FORMATS[row["format"]], row["genotypes"], "--map", row["map"], "--out", out]
    for column, option in (("patients", "--patients"), ("controls", "--controls"), ("freq_from", "--freq-from")):
        if row[column]:
            words += [option, row[column]]
    return words + shlex.split(row["import_options"])


def best_cutoff(sweep_table):
    """The cutoff marked best ('*') in a cutoff_sweep.tsv; None when there is none."""
    with open(sweep_table, newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    for row in rows:
        if row.get("best") == "*":
            return row["cutoff_cM"]
    return None


def top_row(ranked_table):
    """The header and the rank-1 row (None: no region) of a ranked table of the analysis."""
    with open(ranked_table, newline="") as f:
        lines = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    header = lines[0]
    return header, (lines[1] if len(lines) > 1 else None)


def write_top_table(path, entries):
    """One line per cohort: cohort, cutoff, where the cutoff came from, then the columns of the
    cohort's rank-1 row (empty when the cohort has no region).  entries: (cohort, cutoff, source,
    ranked table) in the sheet's order."""
    header = None
    lines = []
    for cohort, cutoff, source, table in entries:
        own_header, row = top_row(table)
        if header is None:
            header = own_header
        elif own_header != header:
            raise SheetError(f"{table}: its columns differ from those of the other cohorts")
        lines.append([cohort, cutoff, source] + (row if row is not None else [""] * len(header)))
    with open(path, "w") as f:
        for fields in [["cohort", "cutoff_cM", "cutoff_from"] + header] + lines:
            f.write("\t".join(fields) + "\n")
