# Turns the JSON output of qrx_bench_store and qrx_bench_sqlite (and the GEN
# lines printed by qrx_bench_gen) into the Markdown results table, and that of
# qrx_bench_journal, qrx_bench_posting, qrx_bench_balance, qrx_bench_ledger and
# qrx_bench_registers, when given, into the tables of the journal book, of posting and the file
# maintenance, of the balances, of the ledgers and of the purchases register. Any other benchmark program's JSON (NAME.json) gets a table of its own, titled by
# TITLES ("name=heading;..."): a row per benchmark in the order run, labelled by the
# benchmark's label (SetLabel), with the benchmark "sqlite/X" beside the benchmark "X", its
# rows (counter "rows") and its target (counter "target_ms": met when the wall time is at most
# that; counter "target_sqlite" 1: met when at most SQLite's time).
#
#   awk -v rows=N -v titles=T [-v failed="NAME:STATUS ..."] -f report.awk store.json sqlite.json gen.txt [NAME.json...]
#
# FAILED names the programs that did not end well (their exit status): a line under the tables
# says so, beside the rows their failure left without figures ("n/a").
#
# Targets: each index build and the full scan take at most SQLite's time for
# the same CREATE INDEX and SELECT SUM(debe); appends that maintain the seven
# orders reach at least 20,000 lines a second.

function side_of(file) {
    if (file ~ /sqlite\.json$/) return "sqlite"
    if (file ~ /store\.json$/) return "store"
    if (file ~ /journal\.json$/) return "journal"
    if (file ~ /balance\.json$/) return "balance"
    if (file ~ /ledger\.json$/) return "ledger"
    if (file ~ /registers\.json$/) return "registers"
    if (file ~ /posting\.json$/) return "posting"
    if (file ~ /\.json$/) {
        sub(/^.*\//, "", file); sub(/\.json$/, "", file)
        return file
    }
    return "gen"
}

function ms(side, name,    t, u) {
    if (!((side, name) in T)) return -1
    t = T[side, name]; u = U[side, name]
    if (u == "ns") return t / 1e6
    if (u == "us") return t / 1e3
    if (u == "s") return t * 1e3
    return t
}

function fmt_ms(v) {
    if (v < 0) return "n/a"
    if (v >= 1000) return sprintf("%.2f s", v / 1000)
    if (v >= 100) return sprintf("%.0f ms", v)
    if (v >= 10) return sprintf("%.1f ms", v)
    return sprintf("%.2f ms", v)
}

function commas(n,    s, r) {
    s = sprintf("%.0f", n); r = ""
    while (length(s) > 3) { r = "," substr(s, length(s) - 2) r; s = substr(s, 1, length(s) - 3) }
    return s r
}

# CPU time of the process over the same span: measured around the timed
# section by the runs that time themselves, Google Benchmark's otherwise.
function cpu_ms(side, name,    t, u) {
    if ((side, name, "cpu_ms") in C) return C[side, name, "cpu_ms"]
    if (!((side, name) in CPU)) return -1
    t = CPU[side, name]; u = U[side, name]
    if (u == "ns") return t / 1e6
    if (u == "us") return t / 1e3
    if (u == "s") return t * 1e3
    return t
}

function cell(side, name, counter, unit,    v, c, s) {
    if ((side, name) in ERR) return "error: " ERR[side, name]
    v = ms(side, name)
    if (v < 0) return "n/a"
    s = fmt_ms(v)
    c = cpu_ms(side, name)
    if (c >= 0) s = s " (cpu " fmt_ms(c) ")"
    if (counter != "" && (side, name, counter) in C) s = s ", " commas(C[side, name, counter]) " " unit
    return s
}

# store time at most the SQLite time
function faster(sname, qname,    a, b) {
    a = ms("store", sname); b = ms("sqlite", qname)
    if (a < 0 || b < 0 || (("store", sname) in ERR) || (("sqlite", qname) in ERR)) return "n/a"
    return a <= b ? sprintf("yes (%.2f×)", a / b) : sprintf("**no** (%.2f× SQLite's time)", a / b)
}

function rate_ok(sname,    r) {
    if (!(("store", sname, "lines_per_s") in C) || (("store", sname) in ERR)) return "n/a"
    r = C["store", sname, "lines_per_s"]
    return r >= 20000 ? "yes (≥ 20,000/s)" : "**no** (< 20,000/s)"
}

function row(op, a, b, t) { printf "| %s | %s | %s | %s |\n", op, a, b, t }

{
    side = side_of(FILENAME)
    if (side == "gen") {
        if ($1 == "GEN") GEN[$2] = $3
        next
    }
    line = $0
    sub(/^[ \t]+/, "", line)
    if (substr(line, 1, 1) != "\"") next
    key = substr(line, 2); key = substr(key, 1, index(key, "\"") - 1)
    val = substr(line, index(line, "\": ") + 3)
    sub(/,$/, "", val); gsub(/"/, "", val)
    if (key == "name") {
        if (!(side in KNOWN_SIDE) && side !~ /^(store|sqlite|journal|posting|balance|ledger|registers)$/) {
            KNOWN_SIDE[side] = ++NSIDES; SIDES[NSIDES] = side
        }
        # with repetitions only the median is kept
        name = val
        if (name ~ /_(mean|stddev|cv)$/) name = ""
        sub(/_median$/, "", name)
        sub(/\/iterations:[0-9]+/, "", name); sub(/\/repeats:[0-9]+/, "", name)
        sub(/\/manual_time$/, "", name); sub(/\/real_time$/, "", name)
        if (name != "" && !((side, name) in SEEN)) { SEEN[side, name] = 1; ORDERNAME[side, ++ORDERS[side]] = name }
    } else if (key == "real_time") T[side, name] = val + 0
    else if (key == "cpu_time") CPU[side, name] = val + 0
    else if (key == "time_unit") U[side, name] = val
    else if (key == "error_message") ERR[side, name] = val
    else if (key == "label") LABEL[side, name] = val
    else if (key == "target_ms" || key == "target_sqlite") C[side, name, key] = val + 0
    else if (key ~ /_per_s$/ || key == "lines" || key == "cpu_ms" || key == "rows" || key == "pages" || key == "peak_MB" ||
             key ~ /_ms_per_line$/) C[side, name, key] = val + 0
}

END {
    printf "Voucher-line table of %s lines with its seven orders. Wall time, median of %s repetitions (one for SQLite's\nsynchronous per-row inserts); in brackets the CPU time of the process over the same span. Targets are judged\non wall time.\n\n", commas(rows), reps
    row("operation", "this store", "SQLite", "target met?")
    print "|---|---|---|---|"
    row("Generate the table (not a target; SQLite: load without indexes)", fmt_ms(GEN["table_seconds"] * 1000),
        fmt_ms(GEN["sqlite_load_seconds"] * 1000), "—")
    n = split("v1 v2 v3 v4 v5 v6 v11", ord, " ")
    split("mesv+t+str(vou,4)|mesv+cuenta+t+str(vou,4)|cuenta|rut+dtos(fechad) FOR rut # SPACE(11)|cuenta+doc+numero FOR doc # SPACE(2)|cuenta+rut+doc+numero FOR RUT # SPACE(11)|cuenta+rut+doc+numero FOR RUT # SPACE(11) .AND. mesc=\"  \"", keys, "|")
    sumS = 0; sumQ = 0
    for (i = 1; i <= n; i++) {
        nm = "index_build/" ord[i]
        row("Build index " ord[i] " (`" keys[i] "`)", cell("store", nm), cell("sqlite", nm), faster(nm, nm))
        sumS += ms("store", nm); sumQ += ms("sqlite", nm)
    }
    row("Build the seven indexes, sum of the builds above", fmt_ms(sumS), fmt_ms(sumQ),
        sumS <= sumQ ? sprintf("yes (%.2f×)", sumS / sumQ) : sprintf("**no** (%.2f× SQLite's time)", sumS / sumQ))
    row("Build the seven indexes, one after another in one session", cell("store", "index_build/all7"),
        cell("sqlite", "index_build/all7"), faster("index_build/all7", "index_build/all7"))
    split("forEach/exclusive|skip/exclusive|forEach/shared|skip/shared", scans, "|")
    split("`forEach`, exclusive|`goTop/skip/eof` loop, exclusive|`forEach`, shared|`goTop/skip/eof` loop, shared", scanNames, "|")
    for (i = 1; i <= 4; i++)
        row("Full scan summing DEBE, " scanNames[i] " (SQLite: `SELECT SUM(debe) FROM vou`)",
            cell("store", "full_scan/" scans[i], "rows_per_s", "rows/s"),
            cell("sqlite", "full_scan/sum", "rows_per_s", "rows/s"), faster("full_scan/" scans[i], "full_scan/sum"))
    row("Full scan, SQLite handing every row to the program (`SELECT debe` stepped; information)", "—",
        cell("sqlite", "full_scan/step", "rows_per_s", "rows/s"), "—")
    for (m = 1; m <= 2; m++) {
        md = m == 1 ? "exclusive" : "shared"
        row("10,000 seeks on v1, existing voucher keys, " md, cell("store", "seek_v1/" md, "seeks_per_s", "seeks/s"),
            cell("sqlite", "seek_v1", "seeks_per_s", "seeks/s"), "—")
        row("10,000 seeks on v3, account prefixes, " md, cell("store", "seek_v3/" md, "seeks_per_s", "seeks/s"),
            cell("sqlite", "seek_v3", "seeks_per_s", "seeks/s"), "—")
    }
    lines = C["store", "month_scan_v2/scope/exclusive", "lines"]
    for (m = 1; m <= 2; m++) {
        md = m == 1 ? "exclusive" : "shared"
        row("Month scan in order v2 (" commas(lines) " lines of month 06), scopes + `forEach`, " md,
            cell("store", "month_scan_v2/scope/" md, "lines_per_s", "lines/s"),
            cell("sqlite", "month_scan_v2/step", "lines_per_s", "lines/s"), "—")
        row("Month scan in order v2, `seek` + `skip` while MESV matches, " md,
            cell("store", "month_scan_v2/seek_skip/" md, "lines_per_s", "lines/s"),
            cell("sqlite", "month_scan_v2/step", "lines_per_s", "lines/s"), "—")
    }
    row("Month total, SQLite `SELECT SUM(debe) WHERE mesv = '06'` (information)", "—",
        cell("sqlite", "month_scan/sum", "lines_per_s", "lines/s"), "—")
    row("Append 10,000 lines with the seven orders, shared (`ADD_REC`, 42 puts, `unlock`)",
        cell("store", "append/shared", "lines_per_s", "lines/s"), "—", rate_ok("append/shared"))
    row("Append 10,000 lines with the seven orders, exclusive (`appendBlank`, 42 puts)",
        cell("store", "append/exclusive", "lines_per_s", "lines/s"), "—", rate_ok("append/exclusive"))
    row("SQLite: INSERT 10,000 rows with the seven indexes, one transaction", "—",
        cell("sqlite", "insert/one_transaction", "lines_per_s", "rows/s"), "—")
    done = C["sqlite", "insert/per_row_transaction", "lines"]
    row("SQLite: INSERT " (done != "" && done < 10000 ? commas(done) " of the " : "") "10,000 rows, one transaction per row (synchronous=FULL, the default)", "—",
        cell("sqlite", "insert/per_row_transaction", "lines_per_s", "rows/s"), "—")
    row("SQLite: INSERT 10,000 rows, one transaction per row, synchronous=OFF", "—",
        cell("sqlite", "insert/per_row_transaction_sync_off", "lines_per_s", "rows/s"), "—")
    if (("journal", "journal/analytic/month/shared") in T) journal_table()
    if (("posting", "posting/module_shared_10000_lines") in T || ("posting", "maintenance/store") in T ||
        ("posting", "posting/module_shared_10000_lines") in ERR) posting_table()
    if (("balance", "balance/trial_balance/every_account") in T) balance_table()
    if (("ledger", "ledger/analytic/month/shared") in T) ledger_table()
    if (("registers", "registers/purchases/month/local/by_document") in T) registers_table()
    for (i = 1; i <= NSIDES; i++) generic_table(SIDES[i])
    n = split(failed, f, " ")
    if (n > 0) {
        printf "\n**Failed:**"
        for (i = 1; i <= n; i++) {
            split(f[i], part, ":")
            if (part[2] == "error") printf "%s `qrx_bench_%s` (a benchmark stopped with an error)", (i > 1 ? "," : ""), part[1]
            else printf "%s `qrx_bench_%s` (exit status %s)", (i > 1 ? "," : ""), part[1], part[2]
        }
        printf "; their rows above are missing, partial or \"n/a\" (see their .txt in the results folder).\n"
    }
}

# The table of any other benchmark program: its benchmarks in the order they ran, each beside
# its "sqlite/" counterpart.
function ratio(side, a, b,    x, y) {
    x = ms(side, a); y = ms(side, b)
    if (x < 0 || y <= 0 || ((side, a) in ERR) || ((side, b) in ERR)) return "n/a"
    if (x <= y) return sprintf("yes (%.2f×)", x / y)
    return sprintf("**no** (%.2f× SQLite's time)", x / y)
}

function generic_table(side,    n, i, nm, t, tgt, label, r, q, heading) {
    heading = side
    n = split(titles, t, ";")
    for (i = 1; i <= n; i++) if (index(t[i], side "=") == 1) heading = substr(t[i], length(side) + 2)
    printf "\n%s%s, on the company of the generated lines. Wall time, median of %s repetitions.\n\n",
        toupper(substr(heading, 1, 1)), substr(heading, 2), reps
    row("operation", "this program", "SQLite (the same result)", "target met?")
    print "|---|---|---|---|"
    for (i = 1; i <= ORDERS[side]; i++) {
        nm = ORDERNAME[side, i]
        if (nm ~ /^sqlite\//) continue
        label = ((side, nm) in LABEL) ? LABEL[side, nm] : nm
        r = C[side, nm, "rows"]
        if (r != "") label = label " (" commas(r) " rows)"
        tgt = "—"
        if (((side, nm) in ERR)) tgt = "n/a"
        else if ((side, nm, "target_ms") in C)
            tgt = within_ms(side, nm, C[side, nm, "target_ms"])
        else if (C[side, nm, "target_sqlite"] == 1) tgt = ratio(side, nm, "sqlite/" nm)
        q = (((side, "sqlite/" nm) in T) || ((side, "sqlite/" nm) in ERR)) ? cell(side, "sqlite/" nm) : "—"
        row(label, cell(side, nm), q, tgt)
    }
}

# The journal book: its work tables computed on the company of the generated lines
# (opened shared), the month's print, and SQLite computing the same work table.
function limit(name, seconds,    v) {
    if (("journal", name) in ERR || (v = ms("journal", name)) < 0) return "n/a"
    return v <= seconds * 1000 ? sprintf("yes (≤ %s s)", seconds) : sprintf("**no** (> %s s)", seconds)
}

function journal_table(    mrows, yrows, pages) {
    mrows = commas(C["journal", "journal/analytic/month/shared", "rows"])
    yrows = commas(C["journal", "journal/analytic/year/shared", "rows"])
    pages = commas(C["journal", "journal/pdf_whole", "pages"])
    printf "\nJournal book on a company whose voucher lines are that table (`datos` chart and origins), opened shared as\nthe program opens it. Wall time, median of %s repetitions (one for the whole PDF).\n\n", reps
    row("operation", "this program", "SQLite (the same work table by `INSERT ... SELECT`)", "target met?")
    print "|---|---|---|---|"
    row("Analytic journal of month 06 into `tmplda` (" mrows " rows)", cell("journal", "journal/analytic/month/shared"),
        cell("journal", "sqlite/journal/analytic/month"), limit("journal/analytic/month/shared", "0.3"))
    row("Accumulated analytic journal of the whole year, months 00 to 13 (" yrows " rows)",
        cell("journal", "journal/analytic/year/shared"), cell("journal", "sqlite/journal/analytic/year"),
        limit("journal/analytic/year/shared", "0.5"))
    row("Summary journal of month 06 into `tmpldr` with its index (information)",
        cell("journal", "journal/summary/month/shared"), "—", "—")
    row("First preview page of month 06 (template laid out over `tmplda`, page 1 drawn)",
        cell("journal", "journal/preview_first_page"), "—", limit("journal/preview_first_page", "1"))
    row("Whole PDF of month 06 (" pages " pages)", cell("journal", "journal/pdf_whole"), "—",
        limit("journal/pdf_whole", "15"))
}

# Posting and the file maintenance on that company, and SQLite doing the same maintenance.
function with_peak(side, name,    s) {
    s = cell(side, name)
    if (!((side, name) in ERR) && (side, name, "peak_MB") in C) s = s ", peak " commas(C[side, name, "peak_MB"]) " MB"
    return s
}

function per_line(counter,    v) {
    if (("posting", "posting/group_of_100_lines_shared") in ERR) return "error: " ERR["posting", "posting/group_of_100_lines_shared"]
    if (!(("posting", "posting/group_of_100_lines_shared", counter) in C)) return "n/a"
    return fmt_ms(C["posting", "posting/group_of_100_lines_shared", counter])
}

function per_line_ok(counter) {
    if (per_line(counter) !~ /ms$/) return "n/a"
    return C["posting", "posting/group_of_100_lines_shared", counter] < 5 ? "yes (< 5 ms)" : "**no** (≥ 5 ms)"
}

function posting_table(    r, a, b, t) {
    printf "\nPosting and the file maintenance on a company whose voucher lines are that table (every account and\ncounterparty of the lines in its chart and counterparty table), made afresh for each repetition. Wall time,\nmedian of %s repetitions; in brackets the CPU time of the process that did the work; the maintenances run in a\nchild process each, with its peak resident memory. Both maintenances are compared when done (lines kept, lines\ncancelled, accumulators, counterparty balances): a difference is an error in the SQLite row.\n\n", reps
    row("operation", "this program", "SQLite (the same maintenance in SQL)", "target met?")
    print "|---|---|---|---|"
    if (("posting", "posting/module_shared_10000_lines") in ERR) r = "n/a"
    else if (("posting", "posting/module_shared_10000_lines", "lines_per_s") in C)
        r = C["posting", "posting/module_shared_10000_lines", "lines_per_s"] >= 20000 ? "yes (≥ 20,000/s)" : "**no** (< 20,000/s)"
    else r = "n/a"
    row("Posting 10,000 lines through the posting module (`addLine`), shared",
        cell("posting", "posting/module_shared_10000_lines", "lines_per_s", "lines/s"), "—", r)
    row("A line added to a document group of 100 lines (`addLine`), shared", per_line("add_ms_per_line"), "—",
        per_line_ok("add_ms_per_line"))
    row("Its amount changed (`changeLine`)", per_line("change_ms_per_line"), "—", per_line_ok("change_ms_per_line"))
    row("The line deleted (`deleteLine`)", per_line("delete_ms_per_line"), "—", per_line_ok("delete_ms_per_line"))
    a = ms("posting", "maintenance/store"); b = ms("posting", "maintenance/sqlite")
    if (a < 0 || b <= 0 || ("posting", "maintenance/store") in ERR || ("posting", "maintenance/sqlite") in ERR) t = "n/a"
    else t = (a <= b ? sprintf("faster than SQLite: yes (%.2f×)", a / b) : sprintf("faster than SQLite: **no** (%.2f×)", a / b)) \
             "; under 5 s: " (a <= 5000 ? "yes" : "**no**")
    row("File maintenance of the whole company (`maintainFiles`: clean-up, pack, every index, accumulators, balances, cancellations)",
        with_peak("posting", "maintenance/store"), with_peak("posting", "maintenance/sqlite"), t)
}

# The balances from the chart's accumulators of that company (after the file maintenance),
# and SQLite computing the same work tables from the same accumulators.
function within_ms(side, name, limit_ms,    v) {
    if ((side, name) in ERR || (v = ms(side, name)) < 0) return "n/a"
    return v <= limit_ms ? sprintf("yes (≤ %d ms)", limit_ms) : sprintf("**no** (> %d ms)", limit_ms)
}

function balance_table(    n, names, labels, i) {
    printf "\nBalances of that company (its accumulators built by the file maintenance), opened shared, working month 06.\nWall time, median of %s repetitions; SQLite holds the same chart and accumulators (`synchronous=OFF`).\n\n", reps
    row("operation", "this program", "SQLite (the same work table by `INSERT ... SELECT`)", "target met?")
    print "|---|---|---|---|"
    n = split("trial_balance/every_account|worksheet/movement_level|worksheet/class_level", names, "|")
    split("Trial balance `C_SPLAN` of every account into `tmpbc`|Ten-column worksheet `C_BT`, movement accounts, accumulated, into `tmpbt`|Ten-column worksheet `C_BT`, class accounts, accumulated, into `tmpbt`", labels, "|")
    for (i = 1; i <= n; i++)
        row(labels[i] " (" commas(C["balance", "balance/" names[i], "rows"]) " rows)", cell("balance", "balance/" names[i]),
            cell("balance", "sqlite/balance/" names[i]), within_ms("balance", "balance/" names[i], 50))
}

# The general ledger and the cash and bank book on that company (its accumulators built by
# the file maintenance), and SQLite computing the analytic ledger's work table.
function ledger_table() {
    printf "\nLedgers of that company (its accumulators built by the file maintenance), opened shared, every account.\nWall time, median of %s repetitions; SQLite computes the same work table by `INSERT ... SELECT` with a window function.\n\n", reps
    row("operation", "this program", "SQLite (the same work table, running balances by `SUM() OVER`)", "target met?")
    print "|---|---|---|---|"
    row("Analytic ledger of month 06 into `tmplma` with its index `TMP` (" commas(C["ledger", "ledger/analytic/month/shared", "rows"]) " rows)",
        cell("ledger", "ledger/analytic/month/shared"), cell("ledger", "sqlite/ledger/analytic/month"),
        within_ms("ledger", "ledger/analytic/month/shared", 500))
    row("Analytic ledger accumulated through month 13 (" commas(C["ledger", "ledger/analytic/year/shared", "rows"]) " rows)",
        cell("ledger", "ledger/analytic/year/shared"), cell("ledger", "sqlite/ledger/analytic/year"),
        within_ms("ledger", "ledger/analytic/year/shared", 4000))
    row("Summary ledger of month 06 into `tmplmg` with its index `aa` (" commas(C["ledger", "ledger/summary/month/shared", "rows"]) " rows; information)",
        cell("ledger", "ledger/summary/month/shared"), "—", "—")
    row("Cash and bank book accumulated through month 13 into `tmplcb` (" commas(C["ledger", "cashbank/year/shared", "rows"]) " rows; information)",
        cell("ledger", "cashbank/year/shared"), "—", "—")
}

# The purchases register of month 06 brought to 20,000 documents on that company, and SQLite
# computing the same work table.
function registers_table(    r) {
    printf "\nPurchases register of that company, month 06 with 20,000 purchase documents, opened shared.\nWall time, median of %s repetitions; SQLite computes the same work table by `INSERT ... SELECT` (`synchronous=OFF`).\n\n", reps
    row("operation", "this program", "SQLite (the same work table by `INSERT ... SELECT`)", "target met?")
    print "|---|---|---|---|"
    r = commas(C["registers", "registers/purchases/month/local/by_document", "rows"])
    row("Purchases register `R_LC2` of month 06, local currency, by document, into `tmplc` with its index `TMPLC` (" r " rows)",
        cell("registers", "registers/purchases/month/local/by_document"),
        cell("registers", "sqlite/registers/purchases/month/local/by_document"),
        within_ms("registers", "registers/purchases/month/local/by_document", 300))
    row("The same by voucher (information)", cell("registers", "registers/purchases/month/local/by_voucher"), "—", "—")
    row("The same in dollars, by document (information)", cell("registers", "registers/purchases/month/dollars/by_document"), "—", "—")
}
