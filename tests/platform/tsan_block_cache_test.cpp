// The ThreadSanitizer build's block cache (tests/support/tsan_block_cache.cpp) orders a kept
// block's next use after the free that left it, whether the block is taken or evicted, as a real
// free and malloc would; a race of the program's own on such a block is still reported. Each
// hand-over runs in tests/sanitizers/tsan_block_cache_probe.cpp, which a report ends with the
// sanitizer's status.
#if defined(__SANITIZE_THREAD__)
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ProbeRun {
    int status = -1;  // the exit status, or minus the signal that ended it
    std::string errors;
};

// Runs the probe with `args` and sanitizer options of its own: every report shown, none
// suppressed, status 66 after any.
ProbeRun run_block_cache_probe(const std::vector<std::string>& args) {
    std::vector<std::string> strings{QUELB_TSAN_BLOCK_CACHE_PROBE};
    strings.insert(strings.end(), args.begin(), args.end());
    const size_t arg_count = strings.size();
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TSAN_OPTIONS=", 13) != 0) strings.push_back(*e);
    strings.push_back("TSAN_OPTIONS=exitcode=66:halt_on_error=0:report_bugs=1");
    std::vector<char*> argv, envp;
    for (size_t i = 0; i < strings.size(); ++i) {
        if (i == arg_count) argv.push_back(nullptr);
        (i < arg_count ? argv : envp).push_back(strings[i].data());
    }
    envp.push_back(nullptr);

    ProbeRun run;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = read(pipe_ends[0], buffer, sizeof buffer)) != 0;)
        if (n > 0) run.errors.append(buffer, size_t(n));
    close(pipe_ends[0]);
    int status = 0;
    if (spawned != 0) {
        run.errors = std::string("not started: ") + std::strerror(spawned);
    } else if (waitpid(pid, &status, 0) == pid) {
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    return run;
}

int count_of(const std::string& text, const char* what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A block taken or evicted by a thread that the sanitizer sees no order with: clean after a
// plain free, a data race after a write that followed the free. The evicting thread frees the
// first thread's blocks itself, which only the cache's own ordering keeps from being a race.
TEST(TsanBlockCache, ABlockLeavesOrderedAfterItsFreeAndAWriteAfterTheFreeIsReported) {
    struct Row {
        const char* leaves_by;  // take or evict
        bool written_after_free;
        int status;  // 0, or the sanitizer's 66 after a report
    };
    const Row rows[] = {
        {"take", false, 0},
        {"evict", false, 0},
        {"take", true, 66},
        {"evict", true, 66},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.leaves_by) + (row.written_after_free ? " write-after-free" : ""));
        std::vector<std::string> args{row.leaves_by};
        if (row.written_after_free) args.push_back("write-after-free");
        const ProbeRun run = run_block_cache_probe(args);
        EXPECT_EQ(run.status, row.status) << run.errors;
        const int reports = count_of(run.errors, "WARNING: ThreadSanitizer:");
        if (row.status == 0) {
            EXPECT_EQ(reports, 0) << run.errors;
        } else {
            EXPECT_GE(reports, 1) << run.errors;
            EXPECT_EQ(count_of(run.errors, "WARNING: ThreadSanitizer: data race"), reports) << run.errors;
            // The race is the one the probe made: its write after the free is in the report.
            EXPECT_NE(run.errors.find("write_block"), std::string::npos) << run.errors;
        }
    }
}

}  // namespace
#endif
