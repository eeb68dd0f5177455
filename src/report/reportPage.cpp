// The frame of the report page: the head with the page's CSS, the header
// line with the run's facts, the navigation, the parts in page order
// (reportParts.h), the warnings and the script that sorts and opens the loci
// table.
#include <string>

#include "report/reportParts.h"
#include "report/subjectCheck.h"
#include "report/reportVariants.h"

namespace trevasc::report {

namespace {

using namespace page;

// The class names here are the ones the section writers and kScript put on elements, so a rename
// has to be made on both sides. The swatch .sw.other repeats the colour of kOtherAllele in the
// locus picture, which its note explains with that swatch. Column titles stick 33px from the top,
// below the sticky navigation bar, and their lower z-index keeps them under it. The print rules
// hide the navigation and buttons, release the sticky titles and avoid page breaks inside rows and
// pictures.
const char* const kStyle = R"CSS(<style>
:root{--pat:#1f5fa8;--ctl:#d9822b;--p:#8b1a1a;--ink:#1d3557}
*{box-sizing:border-box}
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;margin:0;color:#222;background:#fff}
header{background:var(--ink);color:#fff;padding:12px 20px}
header h1{margin:0;font-size:20px;font-weight:600}
header p{margin:4px 0 0;opacity:.9}
nav{position:sticky;top:0;background:#eef2f7;border-bottom:1px solid #cdd5e0;padding:6px 20px;z-index:3}
nav a{margin-right:18px;color:var(--ink);text-decoration:none;font-weight:600}
nav a:hover{text-decoration:underline}
main{padding:0 20px 40px}
section{margin-top:22px}
h2{font-size:17px;color:var(--ink);border-bottom:2px solid var(--ink);padding-bottom:3px;margin:0 0 10px}
h3{font-size:14px;margin:12px 0 6px}
table{border-collapse:collapse}
.kv th,.kv td{padding:2px 14px 2px 0;text-align:left;vertical-align:top}
.kv th{font-weight:600;color:#444;white-space:nowrap}
.kv td.n{text-align:right;font-variant-numeric:tabular-nums}
.cols{display:flex;flex-wrap:wrap;gap:10px 40px;align-items:flex-start}
details summary{cursor:pointer;color:var(--ink)}
.top{border:1px solid #e0c46c;background:#fff8e1;border-radius:4px;padding:8px 14px;margin-top:14px;max-width:1100px}
.top b{color:var(--ink)}
.legend{font-size:13px;color:#333;margin:0 0 6px}
.sw{display:inline-block;width:12px;height:12px;vertical-align:-1px;margin:0 4px 0 12px;border-radius:2px}
.sw.pat{background:var(--pat)}.sw.ctl{background:var(--ctl)}.sw.p{background:var(--p)}.sw.mark{background:#d62828}.sw.other{background:#d4148c}
svg{display:block;max-width:100%;height:auto}
svg text{font-family:inherit;fill:#333}
svg .tick{font-size:10px;fill:#555}
svg .chr{font-size:12px;font-weight:600;fill:#222}
svg .small{font-size:9px;fill:#555}
svg .name{font-size:10px}
svg .shared{font-weight:700;fill:#000}
svg .bad{fill:#b00020;font-weight:700}
svg .grid{stroke:#e2e2e2;stroke-width:.6}
svg .edge{stroke:#999;stroke-width:.8;stroke-dasharray:3 2}
svg a:hover polygon{stroke:#000}
svg .leader{stroke:#777;stroke-width:.7}
svg rect.label{fill:#fff;stroke:#777;stroke-width:.7}
svg .lab{font-size:9.5px;font-weight:600;fill:#333}
svg .lab.rank1{fill:#d62828}
svg a.rank1 rect.label{stroke:#d62828}
.regions{width:100%;font-size:13px}
.regions th{background:var(--ink);color:#fff;padding:5px 6px;text-align:left;cursor:pointer;position:sticky;top:33px;z-index:2;user-select:none;vertical-align:bottom}
.regions th[aria-sort=ascending]::after{content:" \25B2"}
.regions th[aria-sort=descending]::after{content:" \25BC"}
.regions td{padding:4px 6px;border-bottom:1px solid #e3e3e3;vertical-align:top;overflow-wrap:anywhere}
.regions td.genes{min-width:8em}
.regions td.share{min-width:7em}
.sub{font-size:12px;margin:8px 0 4px;width:100%}
.sub th{background:#e4e9f0;padding:3px 5px;text-align:left;font-weight:600;vertical-align:bottom;overflow-wrap:normal}
.sub td{padding:2px 5px;border-bottom:1px solid #e3e3e3;vertical-align:top;overflow-wrap:anywhere}
.sub td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
.sub td.id{white-space:nowrap;overflow-wrap:normal}
.sub tr.critical{background:#fff4d6}
.hap{font-weight:600;color:var(--ink)}
.facts{font-size:12px;opacity:.85;overflow-wrap:anywhere}
.facts code{font-size:12px;color:#fff}
.selection h3{margin-top:14px}
.regions td.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
tr.locus{cursor:pointer}
tr.locus:hover{background:#f2f6fb}
tr.locus.rank1{background:#fff4d6}
tr.locus:focus{outline:2px solid var(--ink);outline-offset:-2px}
tr.detail>td{background:#fafafa;padding:8px 12px 14px;border-bottom:2px solid #cfd6e0}
.tog{display:inline-block;width:1em;color:var(--ink);transition:transform .1s}
tr.locus.open .tog{transform:rotate(90deg)}
.flag{display:inline-block;background:#f8d7da;color:#721c24;border-radius:3px;padding:0 4px;margin:0 2px 2px 0;font-size:12px;white-space:nowrap;overflow-wrap:normal}
.names{color:#555}
.det p{margin:2px 0}
.warn{background:#fff3cd;border:1px solid #e0c46c;padding:8px 12px 8px 28px;border-radius:4px;margin:0}
.note{color:#555;font-size:13px}
.buttons{margin:0 0 8px}
.buttons button{font:inherit;font-size:13px;padding:2px 10px;margin-right:6px;cursor:pointer}
@media print{
nav,.buttons{display:none}
body{font-size:10px}
header{background:none;color:#000;border-bottom:2px solid #000;padding:4px 0}
main{padding:0}
.regions th{position:static;background:#ddd;color:#000}
.regions{font-size:9px}
tr,svg{break-inside:avoid}
h2{break-after:avoid}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
</style>
)CSS";

// Everything here relies on each tr.locus being followed directly by its tr.detail: toggle looks
// for it there, and sorting moves the two as a pair. A cell sorts by data-v if it has one, else by
// its text; in numeric columns an unreadable value counts as -Infinity, and ties fall back to rank
// in both directions. Rank starts as ascending, so its first click sorts descending. A hash such
// as #region-12 finds that row in a nested table, climbs to the detail row around it and opens the
// locus above. The data-report-script mark is set last, so it appears only if nothing before it
// threw.
const char* const kScript = R"JS(<script>
(function () {
  'use strict';
  var table = document.getElementById('locus-table');
  if (table && table.tBodies.length) {
    var body = table.tBodies[0];
    var toggle = function (row, open) {
      var detail = row.nextElementSibling;
      if (!detail || !detail.classList.contains('detail')) return;
      if (open === undefined) open = detail.hidden;
      detail.hidden = !open;
      row.classList.toggle('open', open);
      row.setAttribute('aria-expanded', open ? 'true' : 'false');
    };
    body.addEventListener('click', function (e) {
      var row = e.target.closest('tr.locus');
      if (row && !e.target.closest('a')) toggle(row);
    });
    body.addEventListener('keydown', function (e) {
      if (e.key !== 'Enter' && e.key !== ' ') return;
      var row = e.target.closest('tr.locus');
      if (row) { e.preventDefault(); toggle(row); }
    });
    var heads = table.tHead.rows[0].cells;
    Array.prototype.forEach.call(heads, function (th, column) {
      th.addEventListener('click', function () {
        var dir = th.getAttribute('aria-sort') === 'ascending' ? -1 : 1;
        Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', dir > 0 ? 'ascending' : 'descending');
        var numeric = th.getAttribute('data-type') === 'num';
        var key = function (row) {
          var cell = row.cells[column];
          var v = cell.hasAttribute('data-v') ? cell.getAttribute('data-v') : cell.textContent;
          if (!numeric) return v.toLowerCase();
          var x = parseFloat(v);
          return isNaN(x) ? -Infinity : x;
        };
        var pairs = [];
        Array.prototype.forEach.call(body.querySelectorAll('tr.locus'), function (row) {
          pairs.push({ row: row, detail: row.nextElementSibling, k: key(row), rank: +row.getAttribute('data-rank') });
        });
        pairs.sort(function (a, b) {
          var c = a.k < b.k ? -1 : a.k > b.k ? 1 : 0;
          return c !== 0 ? c * dir : a.rank - b.rank;
        });
        var frag = document.createDocumentFragment();
        pairs.forEach(function (p) { frag.appendChild(p.row); if (p.detail) frag.appendChild(p.detail); });
        body.appendChild(frag);
      });
    });
    var all = function (open) {
      Array.prototype.forEach.call(body.querySelectorAll('tr.locus'), function (row) { toggle(row, open); });
    };
    var expand = document.getElementById('expand-all');
    var collapse = document.getElementById('collapse-all');
    if (expand) expand.addEventListener('click', function () { all(true); });
    if (collapse) collapse.addEventListener('click', function () { all(false); });
    var open = function () {
      var m = /^#(locus|region)-(\d+)$/.exec(location.hash);
      if (!m) return;
      var row = document.getElementById(m[1] + '-' + m[2]);
      if (row && m[1] === 'region') {
        var detail = row.closest('tr.detail');
        row = detail ? detail.previousElementSibling : null;
      }
      if (row) toggle(row, true);
    };
    window.addEventListener('hashchange', open);
    open();
  }
  document.documentElement.setAttribute('data-report-script', 'ok');
})();
</script>
)JS";

// <!DOCTYPE> to </head>: the title names the top locus.
void head(HtmlWriter& w, const ReportData& data) {
    // The charset is declared ahead of the title because the page's texts hold UTF-8 byte
    // sequences, such as the en dash that locusLabel writes into the title.
    w.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          "<title>");
    w.text(data.program).raw(" report");
    if (!data.loci.empty()) {
        w.raw(": top locus ");
        // The loci are in rank order, so the front one is the top locus. The label gives its whole
        // extent, not its critical interval.
        locusLabel(w, data, data.loci.front());
    }
    // The style sheet is written into the page itself, so the report needs no CSS file beside it.
    w.raw("</title>\n").raw(kStyle).raw("</head>\n");
}

// A count and its noun, "1 patient" or "3 patients".
void counted(HtmlWriter& w, long long count, const char* one, const char* many) {
    // The nouns bring their own leading space, as in " patient". Only a count of exactly 1 takes
    // the singular, so zero reads "0 patients".
    w.integer(count).raw(count == 1 ? one : many);
}

// The page's header: program, version and the run in numbers; then the
// run's facts (date, genome build, command line) when known.
void pageHeader(HtmlWriter& w, const ReportData& data) {
    w.raw("<header><h1>Homozygosity mapping report</h1><p>").text(data.program);
    if (!data.version.empty()) w.raw(' ').text(data.version);
    // These bytes are a middle dot in UTF-8. The space after them also ends the hex escape, which
    // would otherwise take in any hex digit that followed.
    w.raw(" \xC2\xB7 ");
    counted(w, data.patientCount, " patient", " patients");
    // The flag decides here, not the count: a run with hasControls set and a controlCount of 0
    // reads "0 controls", not "no controls".
    if (data.hasControls) {
        w.raw(", ");
        counted(w, data.controlCount, " control", " controls");
    } else {
        w.raw(", no controls");
    }
    w.raw(" \xC2\xB7 ").integer(static_cast<long long>(data.chromosomes.size())).raw(" chromosomes analysed \xC2\xB7 ");
    counted(w, static_cast<long long>(data.loci.size()), " candidate locus", " candidate loci");
    w.raw(" (");
    counted(w, static_cast<long long>(data.regions.size()), " region", " regions");
    w.raw(")");
    // Only the number is given here, and only when there are warnings; warningsSection writes
    // their texts at the end of the page.
    if (!data.warnings.empty()) {
        w.raw(" \xC2\xB7 ");
        counted(w, static_cast<long long>(data.warnings.size()), " warning", " warnings");
    }
    w.raw("</p>");
    // The paragraph is opened only if at least one of the three facts is known, so no empty line
    // is left in the header.
    if (!data.date.empty() || !data.genomeBuild.empty() || !data.commandLine.empty()) {
        w.raw("<p class=\"facts\" id=\"run-facts\">");
        // Empty until a fact has been written, so whichever comes first gets no dot before it.
        // With no date but a build and a command line, the build starts the line and the dot
        // stands between the two. The command line comes last and need not set it; a fact added
        // after it would require that.
        const char* separator = "";
        if (!data.date.empty()) {
            w.raw("run ").text(data.date);
            separator = " \xC2\xB7 ";
        }
        if (!data.genomeBuild.empty()) {
            w.raw(separator).raw("genome build ").text(data.genomeBuild);
            separator = " \xC2\xB7 ";
        }
        if (!data.commandLine.empty()) {
            w.raw(separator).raw("command line <code>");
            joined(w, data.commandLine, " ");
            w.raw("</code>");
        }
        w.raw("</p>");
    }
    w.raw("</header>\n");
}

// Each link's target must be the id of a section on the page, such as the "loci" that lociSection
// writes. Links to optional parts appear only when their data exist; the test for variants is the
// same one renderReport makes before it writes that section, so the two must change together.
void navigation(HtmlWriter& w, const ReportData& data) {
    w.raw("<nav><a href=\"#settings\">Settings</a><a href=\"#genome\">Genome</a>"
          "<a href=\"#loci\">Candidate loci</a>");
    if (data.variants != nullptr) w.raw("<a href=\"#variants\">Variants</a>");
    if (!data.selections.empty()) w.raw("<a href=\"#selections\">Selections</a>");
    w.raw("<a href=\"#subjects\">Subjects</a>");
    if (data.subjectCheck != nullptr) w.raw("<a href=\"#subject-check\">Subject check</a>");
    w.raw("<a href=\"#warnings\">Warnings</a></nav>\n");
}

// The section is written even without warnings, saying "None.", because the navigation links to it
// unconditionally.
void warningsSection(HtmlWriter& w, const ReportData& data) {
    w.raw("<section id=\"warnings\"><h2>Warnings</h2>\n");
    if (data.warnings.empty()) {
        w.raw("<p>None.</p>\n");
    } else {
        w.tag("ul").attr("class", "warn").open();
        for (const std::string& warning : data.warnings) w.element("li", warning);
        w.raw("</ul>\n");
    }
    w.raw("</section>\n");
}

}  // namespace

// Builds the whole page in memory and returns it as one string. Every part appends through the
// same writer, so the order of the calls is the order on the page and should stay in step with the
// links in navigation. workers may be null.
std::string renderReport(const ReportData& data, WorkerPool* workers) {
    std::string out;
    // Room for 1 MiB (1 << 20 = 1,048,576 bytes) is taken at once, which spares the many small
    // appends repeated reallocation. It is no limit: the string grows beyond it when needed.
    out.reserve(1 << 20);
    // The writer appends to out, so out has to be declared before it and outlive it.
    HtmlWriter w(out);
    head(w, data);
    w.raw("<body>\n");
    pageHeader(w, data);
    navigation(w, data);
    w.raw("<main>\n");
    settingsSection(w, data);
    genomeSection(w, data);
    // Stands in when the caller passes no pool, since lociSection takes a reference and cannot be
    // given null. It is constructed in either case.
    WorkerPool alone;
    // Both branches are lvalues of the same type, so the caller's pool is passed by reference and
    // not copied. Only this section is given the threads; the other parts are called without a
    // pool.
    lociSection(w, data, workers != nullptr ? *workers : alone);
    // Variants are passed by reference and so need the null test here, whereas subjectCheckSection
    // below receives its pointer as it is, null included.
    if (data.variants != nullptr) variantsSection(w, *data.variants);
    selectionsSection(w, data);
    subjectsSection(w, data);
    subjectCheckSection(w, data.subjectCheck);
    warningsSection(w, data);
    // The script comes after the content because it looks up the loci table and its buttons as
    // soon as it runs; placed in the head it would find neither and skip all its set-up.
    w.raw("</main>\n").raw(kScript).raw("</body>\n</html>\n");
    return out;
}

}  // namespace trevasc::report
