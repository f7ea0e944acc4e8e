// Threads, events and their waits, processor placement and priorities.
#include "platform/platform.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// ---- Processors -----------------------------------------------------------------------------

// The processors the process may use, as it started: processor n is the n-th of them.
struct ProcessorSet {
    cpu_set_t mask;
    int count;
    int cpus[CPU_SETSIZE];
};

ProcessorSet read_process_processors() {
    ProcessorSet set{};
    if (sched_getaffinity(0, sizeof set.mask, &set.mask) != 0) {
        CPU_ZERO(&set.mask);
        long online = sysconf(_SC_NPROCESSORS_ONLN);
        for (long i = 0; i < online && i < CPU_SETSIZE; ++i) CPU_SET(int(i), &set.mask);
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set.mask)) set.cpus[set.count++] = cpu;
    return set;
}

const ProcessorSet& process_processors() {
    static const ProcessorSet set = read_process_processors();
    return set;
}
// Taken at load time, before any thread is placed.
[[maybe_unused]] const bool processors_taken = (process_processors(), true);

pid_t current_tid() { return pid_t(syscall(SYS_gettid)); }

}  // namespace

// ---- Threads --------------------------------------------------------------------------------

struct Thread {
    pthread_t handle{};
    pid_t tid = 0;
    ThreadProc proc = nullptr;
    void* arg = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    enum class Gate { Held, Open, Dropped } gate = Gate::Held;
    // The handle's and the thread's own: the record goes with the last of them.
    std::atomic<int> references{2};
};

namespace {

void drop_reference(Thread* t) {
    if (t->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}

void* thread_main(void* p) {
    Thread* t = static_cast<Thread*>(p);
    bool run = false;
    {
        std::unique_lock<std::mutex> lock(t->mutex);
        t->tid = current_tid();
        t->changed.notify_all();
        t->changed.wait(lock, [t] { return t->gate != Thread::Gate::Held; });
        run = t->gate == Thread::Gate::Open;
    }
    if (run) t->proc(t->arg);
    drop_reference(t);
    return nullptr;
}

}  // namespace

bool refuse_thread_creation = false;

Thread* create_thread(ThreadProc proc, void* arg, bool suspended) {
    if (refuse_thread_creation) return nullptr;
    auto* t = new Thread;
    t->proc = proc;
    t->arg = arg;
    t->gate = suspended ? Thread::Gate::Held : Thread::Gate::Open;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    // Free of the creator's placement and priority: every processor, the normal policy.
    pthread_attr_setaffinity_np(&attr, sizeof(cpu_set_t), &process_processors().mask);
    sched_param normal{};
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    pthread_attr_setschedparam(&attr, &normal);
    int rc = pthread_create(&t->handle, &attr, thread_main, t);
    if (rc != 0) {
        // Some systems refuse explicit scheduling attributes: inherit them instead.
        pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
        rc = pthread_create(&t->handle, &attr, thread_main, t);
    }
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete t;
        return nullptr;
    }
    pthread_detach(t->handle);  // threads are never joined
    // Its system id is known before anyone places it.
    std::unique_lock<std::mutex> lock(t->mutex);
    t->changed.wait(lock, [t] { return t->tid != 0; });
    return t;
}

void resume_thread(Thread* thread) {
    if (!thread) return;
    std::lock_guard<std::mutex> lock(thread->mutex);
    if (thread->gate == Thread::Gate::Held) thread->gate = Thread::Gate::Open;
    thread->changed.notify_all();
}

void destroy_thread(Thread* thread) {
    if (!thread) return;
    {
        std::lock_guard<std::mutex> lock(thread->mutex);
        if (thread->gate == Thread::Gate::Held) thread->gate = Thread::Gate::Dropped;
        thread->changed.notify_all();
    }
    drop_reference(thread);
}

int thread_system_id(const Thread* thread) { return thread ? int(thread->tid) : int(current_tid()); }

void set_thread_name(Thread* thread, const char* name) {
    char short_name[16];
    std::strncpy(short_name, name, sizeof short_name - 1);
    short_name[sizeof short_name - 1] = '\0';
    (void)pthread_setname_np(thread ? thread->handle : pthread_self(), short_name);
}

int processor_count() { return process_processors().count; }

void set_thread_processor(Thread* thread, int processor) {
    const ProcessorSet& set = process_processors();
    if (processor < 0 || processor >= set.count) return;  // no such processor: stays unplaced
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(set.cpus[processor], &one);
    (void)pthread_setaffinity_np(thread ? thread->handle : pthread_self(), sizeof one, &one);
}

void release_thread_processor() {
    (void)pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), &process_processors().mask);
}

void start_parallel_pool() {
    std::atomic<int> started{0};
#pragma omp parallel
    started.fetch_add(1, std::memory_order_relaxed);
}

void set_thread_priority(Thread* thread, int priority) {
    const pthread_t handle = thread ? thread->handle : pthread_self();
    const pid_t tid = thread ? thread->tid : current_tid();
    if (priority >= 2) {
        // Round-robin real time where the system grants it, else the lowest niceness it allows.
        sched_param rt{};
        rt.sched_priority = sched_get_priority_min(SCHED_RR);
        if (pthread_setschedparam(handle, SCHED_RR, &rt) == 0) return;
        if (setpriority(PRIO_PROCESS, id_t(tid), -10) == 0) return;
        rlimit limit{};
        if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur > 0 && limit.rlim_cur <= 40)
            (void)setpriority(PRIO_PROCESS, id_t(tid), 20 - int(limit.rlim_cur));
        return;
    }
    // Normal and above normal keep the normal policy: a raised main thread would take its
    // processor from a worker placed beside it. Below normal is niceness 5 or 10.
    sched_param normal{};
    (void)pthread_setschedparam(handle, SCHED_OTHER, &normal);
    if (priority < 0) (void)setpriority(PRIO_PROCESS, id_t(tid), priority < -1 ? 10 : 5);
}

// ---- Events -----------------------------------------------------------------------------------

namespace {

// One waiting call: the events it waits on wake it through here.
struct Waiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
};

// A waiter's entry in one event's list.
struct WaitNode {
    WaitNode* prev = nullptr;
    WaitNode* next = nullptr;
    Waiter* waiter = nullptr;
};

}  // namespace

// Each event has its own lock and wait list, so setting one wakes only the threads that wait
// on it, and its lock is held only to test, change, link or wake.
struct Event {
    std::mutex mutex;
    bool manual_reset = false;
    bool signalled = false;
    WaitNode* waiters = nullptr;
};

namespace {

// Takes the event if it is set (an auto-reset event is cleared by the taking). Holds its lock.
bool try_take_locked(Event* e) {
    if (!e->signalled) return false;
    if (!e->manual_reset) e->signalled = false;
    return true;
}

bool try_take(Event* e) {
    std::lock_guard<std::mutex> lock(e->mutex);
    return try_take_locked(e);
}

// Links the node unless the event is already set, in which case it is taken instead.
bool take_or_link(Event* e, WaitNode* node) {
    std::lock_guard<std::mutex> lock(e->mutex);
    if (try_take_locked(e)) return true;
    node->prev = nullptr;
    node->next = e->waiters;
    if (e->waiters) e->waiters->prev = node;
    e->waiters = node;
    return false;
}

void unlink_node(Event* e, WaitNode* node) {
    std::lock_guard<std::mutex> lock(e->mutex);
    if (node->prev) node->prev->next = node->next;
    else e->waiters = node->next;
    if (node->next) node->next->prev = node->prev;
}

int take_any(Event* const* events, int count) {
    for (int i = 0; i < count; ++i)
        if (try_take(events[i])) return i;
    return -1;
}

}  // namespace

Event* create_event(bool manual_reset, bool initially_set) {
    auto* e = new Event;
    e->manual_reset = manual_reset;
    e->signalled = initially_set;
    return e;
}

void destroy_event(Event* event) { delete event; }

void set_event(Event* event) {
    std::lock_guard<std::mutex> lock(event->mutex);
    event->signalled = true;
    for (WaitNode* node = event->waiters; node; node = node->next) {
        std::lock_guard<std::mutex> wake_lock(node->waiter->mutex);
        node->waiter->woken = true;
        node->waiter->wake.notify_one();
    }
}

void reset_event(Event* event) {
    std::lock_guard<std::mutex> lock(event->mutex);
    event->signalled = false;
}

int wait_any_event(Event* const* events, int count, uint32_t timeout_ms) {
    int found = take_any(events, count);
    if (found >= 0 || timeout_ms == 0 || count <= 0) return found;

    Waiter waiter;
    WaitNode local_nodes[8];
    std::vector<WaitNode> more;
    WaitNode* nodes = local_nodes;
    if (count > 8) {
        more.resize(size_t(count));
        nodes = more.data();
    }
    int linked = 0;
    for (; linked < count; ++linked) {
        nodes[linked].waiter = &waiter;
        if (take_or_link(events[linked], &nodes[linked])) {
            found = linked;
            break;
        }
    }

    const bool forever = timeout_ms == WAIT_FOREVER;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(forever ? 0 : timeout_ms);
    while (found < 0) {
        {
            std::unique_lock<std::mutex> lock(waiter.mutex);
            if (forever) {
                waiter.wake.wait(lock, [&] { return waiter.woken; });
            } else if (!waiter.wake.wait_until(lock, deadline, [&] { return waiter.woken; })) {
                break;  // timed out; one last test below
            }
            waiter.woken = false;
        }
        found = take_any(events, count);
    }
    for (int i = 0; i < linked; ++i) unlink_node(events[i], &nodes[i]);
    if (found < 0) found = take_any(events, count);
    return found;
}

bool wait_event(Event* event, uint32_t timeout_ms) { return wait_any_event(&event, 1, timeout_ms) == 0; }

}  // namespace plat
