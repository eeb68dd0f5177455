"""The small cohort of the bad-input tables (hard_bad_inputs.py, safe_runs_inputs.py): an
annotation of two chromosomes and X (40, 30 and 5 SNPs) and genotype files of its 75 SNPs.
A module, not a test (ctest runs no script whose name begins with '_')."""


def annotation_lines():
    out = []
    rs = 1
    for chrom, count in (("1", 40), ("2", 30), ("X", 5)):
        for i in range(count):
            out.append(f"{chrom}\t{100000 + i * 150000}\t{0.3 + (i % 5) * 0.1:.1f}\trs{rs}\t{0.5 + 0.3 * i:.1f}\n")
            rs += 1
    return out


ANNOTATION = "".join(annotation_lines()).encode()


def genotypes(het_every, shared=range(0)):
    """Calls of the 75 SNPs: homozygous but every het_every-th, and homozygous all along `shared`."""
    text = ""
    for i in range(75):
        call = "AB" if i % het_every == 3 and i not in shared else ("AA" if i % 2 else "BB")
        text += f"rs{i + 1}\t{call}\n"
    return text.encode()


P1 = b"::p1\n" + genotypes(7, range(5, 31))
P2 = genotypes(9, range(8, 36))
C1 = genotypes(4)


def long_line(prefix, total, fill=b" "):
    """A line of exactly `total` characters (without its line end) starting with `prefix`."""
    return prefix + fill * (total - len(prefix))
