// The threads of the background jobs.
#include <openssl/crypto.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "net.h"
#include "panic.h"

namespace net {

namespace {

// How many job threads run, so that the ending process can wait for them. Never destroyed:
// a thread may still end after the process's own clean-up has begun.
struct Running {
    std::mutex lock;
    std::condition_variable changed;
    int count = 0;
};
Running& running() {
    static Running* r = new Running;
    return *r;
}

void ended() {
    Running& r = running();
    {
        std::lock_guard guard(r.lock);
        --r.count;
    }
    r.changed.notify_all();
}

void* run_body(void* raw) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    pthread_setname_np(pthread_self(), JOB_THREAD_NAME);
    (*body)();
    body.reset();
    // OpenSSL keeps state per thread that a thread-exit destructor would free after `ended`
    // has let the process go on; in an ending process that meets OpenSSL's own clean-up (a
    // double free). Freed here, before the count says the thread is done.
    OPENSSL_thread_stop();
    ended();
    return nullptr;
}

} // namespace

void start_thread(std::function<void()> body, bool must_start) {
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, JOB_STACK_BYTES);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    {
        std::lock_guard guard(running().lock);
        ++running().count;
    }
    const int rc = pthread_create(&thread, &attr, run_body, owned.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        ended();
        if (must_start) panic::fail("thread");
        return; // the body goes with `owned`, unrun
    }
    owned.release(); // the thread owns it now
}

bool wait_for_jobs(std::chrono::milliseconds limit) {
    Running& r = running();
    std::unique_lock guard(r.lock);
    return r.changed.wait_for(guard, limit, [&] { return r.count == 0; });
}

} // namespace net
