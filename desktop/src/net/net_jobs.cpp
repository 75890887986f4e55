// The threads of the background jobs.
#include <pthread.h>

#include "net.h"
#include "panic.h"

namespace net {

namespace {

void* run_body(void* raw) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    pthread_setname_np(pthread_self(), JOB_THREAD_NAME);
    (*body)();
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
    const int rc = pthread_create(&thread, &attr, run_body, owned.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        if (must_start) panic::fail("thread");
        return; // the body goes with `owned`, unrun
    }
    owned.release(); // the thread owns it now
}

} // namespace net
