// A company made of the generated voucher lines (see qrx_bench_gen), shared by the
// benchmarks that run the program's own processes over it (posting, the file maintenance,
// the balances), and the child process that times a run with its own peak memory.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>
#include <functional>

#include "app/context.h"

namespace bench {

// The company folder of a start folder: START/empresa.
std::filesystem::path companyFolder(const std::filesystem::path& start);

// Makes the company afresh in START/empresa, with START as the start folder: the template
// set `datos`, a copy of the generated table of DATA as its voucher lines, every account
// the lines use added to the chart (movement level; receivables, payables and the other
// document classes kept by document, class 10 as banks; the account type of its class:
// 0 memorandum, 1 to 3 asset, 4 and 5 liability, 6 nature, 7 and 8 result, 9 function)
// and every counterparty to its table, every index built. The accumulators are left as
// the template has them (the file maintenance builds them from the lines).
void makeCompany(const std::filesystem::path& data, const std::filesystem::path& start);

// Opens the company of START shared, as the program opens it. Throws when it cannot.
void openShared(app::Context& ctx, const std::filesystem::path& start);

// The company of START as makeCompany makes it, with its accumulators built from the lines by
// the file maintenance, for the reports that read them. The maintained company is made once
// per generated data in DATA/maintained (its file "ready" names the data it was made from:
// data generated again, or generated with another size, makes it again) and START receives a
// fresh copy of it at every call, so that what one benchmark program leaves in its company
// never reaches another's, nor the next run's.
void makeMaintainedCompany(const std::filesystem::path& data, const std::filesystem::path& start);

// What a folder prepared from the generated data of DATA was made from: the data's summary and
// the size of its table. A folder whose file `ready` holds it (prepared(...)) was made from
// the data as it is now.
std::string dataStamp(const std::filesystem::path& data);
bool prepared(const std::filesystem::path& data, const std::filesystem::path& folder);
void markPrepared(const std::filesystem::path& data, const std::filesystem::path& folder, const std::string& note);

// A copy of the generated SQLite database of DATA (vou.sqlite, as qrx_bench_gen loaded it) at
// PATH, replacing any file there: each program adds its tables and indexes to its own copy.
void copySqlite(const std::filesystem::path& data, const std::filesystem::path& path);
// As makeMaintainedCompany, with `change` run on the company folder (its tables closed) after
// the company is made and before the file maintenance builds the accumulators, the orders and
// the cancellation months from the lines: what a benchmark changes in its own copy.
void makeMaintainedCompany(const std::filesystem::path& data, const std::filesystem::path& start,
                           const std::function<void(const std::filesystem::path& company)>& change);

// Opens the company of START shared, with what the reports read: the company's globals, the
// work folder and its work tables.
void openForReports(app::Context& ctx, const std::filesystem::path& start);

// A run in a child process: its wall time (measured by the child), its CPU time and peak
// memory.
struct ChildRun {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the whole child
    long peakKb = 0;
    bool ok = false;
};

// Runs `work` (returning its own wall time in seconds) in a child process.
template <class F>
ChildRun inChild(F work) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        double t = -1;
        try {
            t = work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        (void)!::write(fds[1], &t, sizeof t);
        ::_exit(t < 0 ? 1 : 0);
    }
    ::close(fds[1]);
    ChildRun r;
    double t = -1;
    if (::read(fds[0], &t, sizeof t) != sizeof t) t = -1;
    ::close(fds[0]);
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    r.seconds = t;
    r.peakKb = ru.ru_maxrss;
    r.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.ok = t >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Runs `work` in a child process as inChild does; `work` returns its measures (its own wall
// time in seconds first, then any others), all handed back in `measures` (empty when the
// child failed).
template <class F>
ChildRun inChildMeasured(F work, std::vector<double>& measures) {
    measures.clear();
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::vector<double> m;
        try {
            m = work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            m.clear();
        }
        const double n = static_cast<double>(m.size());
        (void)!::write(fds[1], &n, sizeof n);
        for (double v : m) (void)!::write(fds[1], &v, sizeof v);
        ::_exit(m.empty() || m[0] < 0 ? 1 : 0);
    }
    ::close(fds[1]);
    double n = 0;
    if (::read(fds[0], &n, sizeof n) == sizeof n)
        for (int i = 0; i < static_cast<int>(n); ++i) {
            double v = 0;
            if (::read(fds[0], &v, sizeof v) != sizeof v) break;
            measures.push_back(v);
        }
    ::close(fds[0]);
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    ChildRun r;
    r.seconds = measures.empty() ? -1 : measures[0];
    r.peakKb = ru.ru_maxrss;
    r.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    r.ok = r.seconds >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok) measures.clear();
    return r;
}

// The voucher lines of the company of START as they stand (deleted lines left out), in
// record order, into the table `vou` (kCreateTableSql, no index) of the SQLite database
// PATH, made afresh; so that SQLite computes on exactly the lines the program reads, with
// the cancellation months the file maintenance wrote. Returns the lines copied.
std::uint64_t linesToSqlite(const std::filesystem::path& start, const std::string& path);

}  // namespace bench
