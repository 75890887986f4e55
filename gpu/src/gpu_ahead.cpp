/*
 * Gives textures their storage and zeroed levels on background threads, so the thread of the
 * device's context need not do it. Starting reads the device's context, which for an adopted GLX
 * one must be current on the calling thread. A request then waits in a queue under the maker's
 * lock until a helper takes it, runs the GL calls in its own shared context and waits for them to
 * complete. The outcome travels back through a ticket with its own lock, and a request that no
 * helper could carry out is answered with false.
 */
#include "gpu_ahead.h"

#include <epoxy/egl.h>
#include <epoxy/glx.h>
#include <pthread.h>

#include <algorithm>
#include <string>
#include <utility>

#include "gpu_internal.h"
#include "logging.h"
#include "pool.h"

namespace gpu {

namespace {

constexpr std::string_view LOG_TARGET = "dabo_gpu::gpu";

// Helpers take processors from the threads that decode what goes into the textures, so one
// processor is left to those at least; still, the driver's page clearing beside the decoding
// makes a big drawing's first open faster on two processors too.
constexpr unsigned MIN_CORES = 2;
constexpr unsigned MOST_HELPERS = 3;

} // namespace

// The predicate asks whether an answer exists, not whether it is true, so an earlier finish(false)
// ends the wait at once. The answer is not reset, so waiting again returns the same value.
bool AheadTicket::wait() {
    std::unique_lock l(lock_);
    done_.wait(l, [&] { return made_.has_value(); });
    return *made_;
}

void AheadTicket::finish(bool made) {
    {
        std::lock_guard l(lock_);
        made_ = made;
    }
    done_.notify_all();
}

// The storage is immutable, so GL refuses a second call for the same name. The target only picks
// the 2D or 3D call here; the name must already have been created with that target.
void allocate_storage(GLuint name, GLenum target, const TextureDescriptor& d) {
    const detail::GlFormat f = detail::gl_format(d.format);
    if (target == GL_TEXTURE_2D_ARRAY)
        glTextureStorage3D(name, static_cast<GLsizei>(d.mip_levels), f.internal,
                           static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height),
                           static_cast<GLsizei>(d.layers));
    else
        glTextureStorage2D(name, static_cast<GLsizei>(d.mip_levels), f.internal,
                           static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height));
}

// A null data pointer makes GL fill with zeros, and one call covers every layer of its level. The
// storage must exist before this.
void clear_levels(GLuint name, const TextureDescriptor& d) {
    const detail::GlFormat f = detail::gl_format(d.format);
    for (uint32_t level = 0; level < d.mip_levels; ++level)
        glClearTexImage(name, static_cast<GLint>(level), f.format, f.type, nullptr);
}

// The device's context as a helper shares it: the off-screen instance's own EGL context, or
// the window's GLX context that the device adopted.
struct TextureMaker::Share {
    EGLDisplay egl_display = EGL_NO_DISPLAY;
    EGLContext egl_context = EGL_NO_CONTEXT;
    Display* x_display = nullptr;
    GLXContext glx_context = nullptr;
    int screen = 0;
    int fbconfig = 0;
};

namespace {

// A helper's own context, current on its thread for the helper's life. A GL 4.5 core context
// like the device's; it draws nothing, so it needs no surface.
class HelperContext {
  public:
    // A failure at any step leaves current_ false instead of throwing, so the caller has to ask
    // current() before using GL.
    explicit HelperContext(const TextureMaker::Share& s) : s_(s) {
        const EGLint egl_attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                    4,
                                    EGL_CONTEXT_MINOR_VERSION,
                                    5,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                    EGL_NONE};
        if (s.egl_context != EGL_NO_CONTEXT) {
            // The API that EGL makes contexts for is the thread's own.
            if (!eglBindAPI(EGL_OPENGL_API)) return;
            egl_ = eglCreateContext(s.egl_display, EGL_NO_CONFIG_KHR, s.egl_context, egl_attrs);
            current_ =
                egl_ != EGL_NO_CONTEXT && eglMakeCurrent(s.egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_);
            return;
        }
        const int config_attrs[] = {GLX_FBCONFIG_ID, s.fbconfig, None};
        int n = 0;
        // Asking by config id yields the very config of the device's context, which keeps the two
        // contexts compatible for sharing.
        GLXFBConfig* configs = glXChooseFBConfig(s.x_display, s.screen, config_attrs, &n);
        if (!configs) return;
        const int glx_attrs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                 4,
                                 GLX_CONTEXT_MINOR_VERSION_ARB,
                                 5,
                                 GLX_CONTEXT_PROFILE_MASK_ARB,
                                 GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                 None};
        if (n > 0) glx_ = glXCreateContextAttribsARB(s.x_display, configs[0], s.glx_context, True, glx_attrs);
        XFree(configs);
        // A GL 3.0 or later context may be current without a drawable.
        current_ = glx_ && glXMakeContextCurrent(s.x_display, None, None, glx_);
    }
    // The context is released first, since one that is still current is not really destroyed until
    // it is let go. This must run on the helper's own thread.
    ~HelperContext() {
        if (egl_ != EGL_NO_CONTEXT) {
            eglMakeCurrent(s_.egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(s_.egl_display, egl_);
        }
        if (glx_) {
            glXMakeContextCurrent(s_.x_display, None, None, nullptr);
            glXDestroyContext(s_.x_display, glx_);
        }
    }
    HelperContext(const HelperContext&) = delete;
    HelperContext& operator=(const HelperContext&) = delete;
    bool current() const { return current_; }

  private:
    // Only a reference: the maker owns the Share and joins its helpers before that goes away.
    const TextureMaker::Share& s_;
    EGLContext egl_ = EGL_NO_CONTEXT;
    GLXContext glx_ = nullptr;
    bool current_ = false;
};

} // namespace

std::unique_ptr<TextureMaker> TextureMaker::start(const InstanceObj& inst) {
    const unsigned cores = pool::cores();
    if (cores < MIN_CORES) return nullptr;
    auto share = std::make_unique<Share>();
    if (!inst.adopted) {
        share->egl_display = inst.display;
        share->egl_context = inst.context;
    } else {
        share->x_display = glXGetCurrentDisplay();
        share->glx_context = glXGetCurrentContext();
        if (!share->x_display || !share->glx_context) return nullptr;
        // The new context needs the screen and config of the existing one, and the creation call
        // may be used only where its GLX extension is present.
        if (glXQueryContext(share->x_display, share->glx_context, GLX_SCREEN, &share->screen) != Success ||
            glXQueryContext(share->x_display, share->glx_context, GLX_FBCONFIG_ID, &share->fbconfig) !=
                Success ||
            !epoxy_has_glx_extension(share->x_display, share->screen, "GLX_ARB_create_context_profile"))
            return nullptr;
    }
    // Two processors give min(3, 1) = 1 helper, four give 3, and sixteen still give 3.
    return std::unique_ptr<TextureMaker>(
        new TextureMaker(std::move(share), std::min(MOST_HELPERS, cores - 1)));
}

TextureMaker::TextureMaker(std::unique_ptr<Share> share, unsigned helpers) : share_(std::move(share)) {
    for (unsigned i = 0; i < helpers; ++i)
        helpers_.emplace_back([this, i] { work(i); });
}

// The flag is set under the lock so that a helper about to sleep cannot miss it. After the joins
// no helper touches the queue, so it is read without the lock, and the leftover tickets are
// answered because a waiter would otherwise block forever.
TextureMaker::~TextureMaker() {
    {
        std::lock_guard l(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_)
        t.join();
    for (Job& j : queue_)
        j.ticket->finish(false);
}

std::shared_ptr<AheadTicket> TextureMaker::make(GLuint name, GLenum target, const TextureDescriptor& d) {
    auto ticket = std::make_shared<AheadTicket>();
    {
        std::lock_guard l(lock_);
        queue_.push_back({name, target, d, ticket});
    }
    wake_.notify_one();
    return ticket;
}

void TextureMaker::work(unsigned index) {
    // Linux allows 15 characters in a thread name; with a one-digit index this one has 14.
    const std::string thread_name = "dabo-textuur-" + std::to_string(index);
    pthread_setname_np(pthread_self(), thread_name.c_str());
    const HelperContext context(*share_);
    if (!context.current())
        logging::warn(LOG_TARGET,
                      "hulpcontext voor texturen niet te maken; texturen worden op de hoofddraad gemaakt");
    for (;;) {
        Job job;
        {
            std::unique_lock l(lock_);
            wake_.wait(l, [&] { return stopping_ || !queue_.empty(); });
            // Stopping is tested before the queue, so a helper leaves even with jobs waiting.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        bool made = false;
        // Without a context the helper still takes jobs and answers false, so that nobody waits in
        // vain.
        if (context.current()) {
            allocate_storage(job.name, job.target, job.desc);
            made = glGetError() == GL_NO_ERROR;
            if (made) clear_levels(job.name, job.desc);
            // The device's context may use the texture only once all of this is complete.
            glFinish();
        }
        job.ticket->finish(made);
    }
}

} // namespace gpu
