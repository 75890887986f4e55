#pragma once
// Textures whose memory is made ahead of their first use, on helper threads that each hold a
// GL context of their own, shared with the device's.
//
// On a software driver a canvas-sized texture's memory is fresh pages that the driver clears:
// tens of milliseconds a canvas, all on the thread of the device's context. A drawing that
// fills several canvases at once can have them made meanwhile by the helpers instead, while
// the device's context goes on with other work; its first use of one then only waits for
// what is not yet made.
#include <epoxy/gl.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "gpu.h"

namespace gpu {

struct InstanceObj;

// One texture's memory as a helper makes it.
class AheadTicket {
  public:
    // Blocks until the helper is done with the texture. True when it has its memory, cleared
    // to zero, and that is complete for every context; false when nothing was made (no helper
    // context, a driver error, the helpers ending first): the device's context makes it then
    // as any other.
    bool wait();
    void finish(bool made);

  private:
    std::mutex lock_;
    std::condition_variable done_;
    std::optional<bool> made_;
};

// The memory its descriptor asks for, given to the named texture, and every level of it set
// to zero: as a helper makes it, and as the device's context does at a texture's first use.
void allocate_storage(GLuint name, GLenum target, const TextureDescriptor& d);
void clear_levels(GLuint name, const TextureDescriptor& d);

// The helper threads with their contexts, started once and ended with the device.
class TextureMaker {
  public:
    // Helpers over contexts shared with the device's, which is current on this thread; none
    // where no such context can be asked for here (an adopted context that is not GLX's), or
    // on a single processor.
    static std::unique_ptr<TextureMaker> start(const InstanceObj& inst);
    TextureMaker(const TextureMaker&) = delete;
    TextureMaker& operator=(const TextureMaker&) = delete;
    // The textures being made are finished; those still queued are not made.
    ~TextureMaker();

    // Queues the memory of a texture that the device's context named, and finished that
    // with, for the next free helper; the helpers take them in the order queued.
    std::shared_ptr<AheadTicket> make(GLuint name, GLenum target, const TextureDescriptor& d);

    struct Share; // what a helper needs to make its context

  private:
    struct Job {
        GLuint name;
        GLenum target;
        TextureDescriptor desc;
        std::shared_ptr<AheadTicket> ticket;
    };
    TextureMaker(std::unique_ptr<Share> share, unsigned helpers);
    void work(unsigned index);

    std::unique_ptr<Share> share_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

} // namespace gpu
