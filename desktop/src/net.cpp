// The thread name of the background jobs.
#include "net.h"

#include <pthread.h>

namespace net {

void name_job_thread() {
    pthread_setname_np(pthread_self(), "dabo-net");
}

} // namespace net
