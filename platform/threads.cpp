// Threads, events and their waits.
#include "platform/platform.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace plat {

struct Thread {
    pthread_t handle{};
    ThreadProc proc = nullptr;
    void* arg = nullptr;
    std::mutex gate_mutex;
    std::condition_variable gate;
    bool released = false;
};

namespace {

void* thread_main(void* p) {
    Thread* t = static_cast<Thread*>(p);
    {
        std::unique_lock<std::mutex> lock(t->gate_mutex);
        t->gate.wait(lock, [t] { return t->released; });
    }
    t->proc(t->arg);
    return nullptr;
}

// One lock and one condition for every event: waits on several events stay simple.
// Never destroyed: workers still wait on them while the process exits.
// Made on first use, so static constructors of other files may use events too.
std::mutex& event_lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::condition_variable& event_condition() {
    static std::condition_variable* c = new std::condition_variable;
    return *c;
}

}  // namespace

Thread* create_thread(ThreadProc proc, void* arg, bool suspended) {
    auto* t = new Thread;
    t->proc = proc;
    t->arg = arg;
    t->released = !suspended;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 8u << 20);
    int rc = pthread_create(&t->handle, &attr, thread_main, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete t;
        return nullptr;
    }
    pthread_detach(t->handle);  // threads are never joined
    return t;
}

void resume_thread(Thread* thread) {
    if (!thread) return;
    {
        std::lock_guard<std::mutex> lock(thread->gate_mutex);
        thread->released = true;
    }
    thread->gate.notify_all();
}

void set_thread_processor(Thread* thread, int processor) {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (processor < 0 || processor >= count || processor >= CPU_SETSIZE) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    (void)pthread_setaffinity_np(thread ? thread->handle : pthread_self(), sizeof set, &set);
}

void release_thread_processor() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (long i = 0; i < count && i < CPU_SETSIZE; ++i) CPU_SET(int(i), &set);
    (void)pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void start_parallel_pool() {
    std::atomic<int> started{0};
#pragma omp parallel
    started.fetch_add(1, std::memory_order_relaxed);
}

void set_thread_priority(Thread* thread, int priority) {
    // Normal users cannot raise priorities on Linux; lowering is the only effect we try.
    (void)thread;
    (void)priority;
}

struct Event {
    bool manual_reset = false;
    bool signalled = false;
};

Event* create_event(bool manual_reset, bool initially_set) {
    auto* e = new Event;
    e->manual_reset = manual_reset;
    e->signalled = initially_set;
    return e;
}

void set_event(Event* event) {
    {
        std::lock_guard<std::mutex> lock(event_lock());
        event->signalled = true;
    }
    event_condition().notify_all();
}

void reset_event(Event* event) {
    std::lock_guard<std::mutex> lock(event_lock());
    event->signalled = false;
}

int wait_any_event(Event* const* events, int count, uint32_t timeout_ms) {
    std::unique_lock<std::mutex> lock(event_lock());
    auto take = [&]() -> int {
        for (int i = 0; i < count; ++i) {
            if (events[i]->signalled) {
                if (!events[i]->manual_reset) events[i]->signalled = false;
                return i;
            }
        }
        return -1;
    };
    int found = take();
    if (found >= 0 || timeout_ms == 0) return found;
    if (timeout_ms == WAIT_FOREVER) {
        while ((found = take()) < 0) event_condition().wait(lock);
        return found;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while ((found = take()) < 0) {
        if (event_condition().wait_until(lock, deadline) == std::cv_status::timeout) return take();
    }
    return found;
}

bool wait_event(Event* event, uint32_t timeout_ms) { return wait_any_event(&event, 1, timeout_ms) == 0; }

}  // namespace plat
