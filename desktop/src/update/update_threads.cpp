// The update threads: the check thread "dabo-bijwerken" and the download worker, and the
// state they share with the window. The lock is held only to copy or replace fields, never
// during network or disk work; repaints are asked for after unlocking.
#include <pthread.h>

#include <system_error>
#include <thread>
#include <utility>

#include "logger.h"
#include "panic.h"
#include "repaint.h"
#include "update.h"

namespace update {

namespace {

// Three hours, in seconds.
constexpr std::chrono::seconds CHECK_INTERVAL{10800};
constexpr int WAIT_STEPS = 30;

// A thread of its own, not waited for; one that cannot be made stops the program.
void start_detached(std::function<void()> body, const char* name) {
    // The name is captured as a bare pointer, so it must outlive the new thread, as a string
    // literal does. Linux takes at most 15 characters for a thread name; "dabo-bijwerken" has 14.
    try {
        std::thread thread([body = std::move(body), name] {
            if (name) pthread_setname_np(pthread_self(), name);
            body();
        });
        thread.detach();
    } catch (const std::system_error&) {
        panic::fail("thread");
    }
}

// Runs until the program ends. The first pass always checks, because last_start is still empty;
// later passes check on request or once the interval is over.
void check_loop(std::shared_ptr<UpdateState> state, ui::Repaint repaint, ManifestCheck check) {
    remove_old_exe(own_program());
    std::optional<std::chrono::steady_clock::time_point> last_start;
    for (;;) {
        bool requested = false;
        {
            // The request is taken and `checking` raised under one lock, so a snapshot cannot fall
            // between them. A request made while a check runs sets the flag again and gets a check
            // of its own. Scheduled checks do not raise `checking`.
            std::lock_guard guard(state->lock);
            requested = std::exchange(state->check_requested, false);
            if (requested) state->checking = true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (requested || !last_start || now - *last_start >= CHECK_INTERVAL) {
            // Counted from the start of the check and set whatever its outcome, so a failed check
            // is not repeated before the interval ends unless someone asks.
            last_start = now;
            std::optional<UpdateManifest> found = check ? check() : check_manifest();
            if (!found)
                logger::info(TARGET, std::string(build_info::UPDATE_MANIFEST) + " niet bereikbaar");
            else
                logger::info(TARGET, "server: versie " + std::to_string(found->version_code) + " (" +
                                         found->version_name + "), hier " +
                                         std::to_string(build_info::VERSION_CODE));
            {
                std::lock_guard guard(state->lock);
                // A failed check keeps the manifest found earlier, while the check time moves on
                // in either case.
                if (found) state->manifest = std::move(found);
                state->last_check_ms = now_ms();
                state->checking = false;
            }
            repaint.request();
        }
        // Sleeping in one-second steps lets a request be noticed within about a second, while the
        // interval itself is tested only about every 30 seconds. The flag is just read here; the
        // top of the loop clears it.
        for (int i = 0; i < WAIT_STEPS; ++i) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::lock_guard guard(state->lock);
            if (state->check_requested) break;
        }
    }
}

// Holds its own share of the state, which therefore outlives the window side if need be. Whatever
// the download returns, the phase is replaced at the end, so it does not stay at Downloading after
// a failure.
void download_worker(std::shared_ptr<UpdateState> state, UpdateManifest manifest, ui::Repaint repaint) {
    auto result = download_update(manifest, work_folder(), *state, repaint);
    UpdatePhase phase;
    if (result) {
        phase = std::move(*result);
    } else {
        // Logged before the next line moves the error text away.
        logger::error(TARGET, "bijwerken mislukt: " + result.error());
        phase = UpdatePhase::failed(std::move(result.error()));
    }
    {
        std::lock_guard guard(state->lock);
        state->phase = std::move(phase);
    }
    repaint.request();
}

} // namespace

UpdatePhase UpdatePhase::downloading(std::uint64_t done, std::uint64_t total) {
    UpdatePhase p;
    p.kind = Kind::Downloading;
    p.done = done;
    p.total = total;
    return p;
}

UpdatePhase UpdatePhase::ready(std::filesystem::path folder, std::string program_sha256) {
    UpdatePhase p;
    p.kind = Kind::Ready;
    p.folder = std::move(folder);
    p.program_sha256 = std::move(program_sha256);
    return p;
}

UpdatePhase UpdatePhase::failed(std::string text) {
    UpdatePhase p;
    p.kind = Kind::Failed;
    p.error = std::move(text);
    return p;
}

// All four fields are copied under one lock, so they belong to the same moment.
UpdateSnapshot snapshot(const UpdateState& state) {
    std::lock_guard guard(state.lock);
    return {state.last_check_ms, state.manifest, state.phase, state.checking};
}

void request_check(UpdateState& state) {
    std::lock_guard guard(state.lock);
    state.check_requested = true;
}

void set_phase(UpdateState& state, UpdatePhase phase) {
    std::lock_guard guard(state.lock);
    state.phase = std::move(phase);
}

void start_check_thread(std::shared_ptr<UpdateState> state, const ui::Repaint& repaint, ManifestCheck check) {
    start_detached([state = std::move(state), repaint, check] { check_loop(state, repaint, check); },
                   "dabo-bijwerken");
}

void start_download(std::shared_ptr<UpdateState> state, UpdateManifest manifest, const ui::Repaint& repaint) {
    {
        // Test and change happen under one lock, so of two quick calls only one starts a worker.
        // The phase is set before the thread exists, so the window can show 0 of manifest.size at
        // once.
        std::lock_guard guard(state->lock);
        if (state->phase.is(UpdatePhase::Kind::Downloading)) return;
        state->phase = UpdatePhase::downloading(0, manifest.size);
    }
    // `mutable` lets the captured state and manifest be moved on into the worker, which is
    // possible because the body runs once.
    start_detached([state = std::move(state), manifest = std::move(manifest), repaint]() mutable {
        download_worker(std::move(state), std::move(manifest), repaint);
    },
                   nullptr);
}

} // namespace update
