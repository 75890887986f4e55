// What the palette dialogs do with an answer, and the job behind "palet-internet".
#include <mutex>

#include "i18n.h"
#include "net.h"
#include "palettes.h"
#include "palettes_internal.h"

namespace palettes {

// Shared by the job's thread and the PictureJob; whichever lets go last frees it. The lock guards
// the result, which one side writes and the other takes.
struct PictureJob::Slot {
    std::mutex lock;
    std::optional<Result> result;
};

// The thread holds its own reference to the slot and never touches the PictureJob itself, so the
// job may be dropped while the fetch still runs. Both callbacks run on that thread, so whatever
// they capture must be usable there; the fetch must not be empty, the repaint may be.
PictureJob::PictureJob(std::string link, FetchImage fetch, std::function<void()> repaint)
    : slot_(std::make_shared<Slot>()) {
    // A job thread like every other request's, so that the end of the program waits for it.
    net::start_thread([slot = slot_, link = std::move(link), fetch = std::move(fetch),
                       repaint = std::move(repaint)] {
        // A placeholder that one of the two branches replaces.
        Result result = std::unexpected(std::string());
        if (auto image = fetch(link)) {
            result = picture_colors(image->width, image->height, image->pixels);
        } else {
            result = std::unexpected(image.error());
        }
        {
            // The lock is released before the repaint is asked for, so a frame drawn at once finds
            // the result stored and does not wait for this thread.
            std::lock_guard guard(slot->lock);
            slot->result = std::move(result);
        }
        if (repaint) repaint();
    }, true);
}

std::optional<PictureJob::Result> PictureJob::poll() {
    std::lock_guard guard(slot_->lock);
    // Taking the result empties the slot, so a second poll gives nothing, just as one before the
    // arrival does.
    return std::exchange(slot_->result, std::nullopt);
}

DialogOutcome answer_remove_color(PaletteDialogs& d, PaletteList& list, DialogAnswer a) {
    if (!d.remove_color || (!a.button && !a.dismissed)) return std::nullopt;
    // The dialog is closed before the choice is looked at, so every answer closes it, even one
    // that changes nothing. The answer functions below follow the same order.
    const std::size_t index = *std::exchange(d.remove_color, std::nullopt);
    // An empty button is unequal to 1 as well, so a backdrop click ends here.
    if (a.button != 1u || index >= list.working.size()) return std::nullopt;
    list.working.erase(list.working.begin() + static_cast<std::ptrdiff_t>(index));
    return i18n::tr("Verwijderd uit palet");
}

DialogOutcome answer_menu(PaletteDialogs& d, PaletteList& list, DialogAnswer a) {
    if (!d.menu || (!a.button && !a.dismissed)) return std::nullopt;
    const std::size_t index = *std::exchange(d.menu, std::nullopt);
    if (!a.button || index >= list.palettes.size()) return std::nullopt;
    switch (*a.button) {
    case 0:
        // The field starts with the shown name, which answer_rename compares with to see whether
        // anything was changed.
        d.rename = PaletteDialogs::Rename{index, shown_name(list.palettes[index])};
        break;
    case 1: {
        // Taken from the snapshot because the active palette's stored colours may lag behind the
        // working ones. It is a value of its own, as the snapshot is a temporary.
        const Palette copy = list.snapshot()[index];
        list.add(i18n::trf("%1$s (kopie)", shown_name(copy)), copy.colors);
        break;
    }
    case 2:
        d.remove = index;
        break;
    case 3:
        d.share = index;
        break;
    default:
        break;
    }
    return std::nullopt;
}

DialogOutcome answer_rename(PaletteDialogs& d, PaletteList& list, DialogAnswer a) {
    if (!d.rename || (!a.button && !a.dismissed)) return std::nullopt;
    // Moved out first, because the reset destroys the dialog's text and index.
    const PaletteDialogs::Rename rename = std::move(*d.rename);
    d.rename.reset();
    if (a.button != 1u || rename.palette >= list.palettes.size()) return std::nullopt;
    // Must stay alive as long as the trimmed view, which points into it.
    const std::string text = detail::valid_utf8(rename.text);
    const std::string_view trimmed = detail::trim(text);
    Palette& renamed = list.palettes[rename.palette];
    // A built-in palette left under its shown name stays built-in, shown in every language.
    if (!trimmed.empty() && trimmed != shown_name(renamed)) {
        // The comparison above used the full typed text; only the stored name is cut. Clearing the
        // flag makes shown_name return this name as it is instead of translating it.
        renamed.name = cut_name(trimmed);
        renamed.builtin = false;
    }
    return std::nullopt;
}

DialogOutcome answer_remove(PaletteDialogs& d, PaletteList& list, DialogAnswer a) {
    if (!d.remove || (!a.button && !a.dismissed)) return std::nullopt;
    const std::size_t index = *std::exchange(d.remove, std::nullopt);
    if (a.button != 1u || index >= list.palettes.size()) return std::nullopt;
    // Checked here so that the user is told why; the list would refuse with no more than false.
    if (list.palettes.size() < 2) return i18n::tr("Je laatste palet blijft staan");
    list.remove(index);
    return std::nullopt;
}

DialogOutcome answer_share(PaletteDialogs& d, const PaletteList& list, DialogAnswer a,
                           const std::filesystem::path& folder) {
    if (!d.share) return std::nullopt;
    // Checked before any answer is awaited, so the dialog also closes in a frame without a click.
    if (*d.share >= list.palettes.size()) {
        d.share.reset(); // the palette went away while the dialog was open
        return std::nullopt;
    }
    if (!a.button && !a.dismissed) return std::nullopt;
    const std::size_t index = *std::exchange(d.share, std::nullopt);
    if (!a.button || *a.button >= SHARE_FORMATS.size()) return std::nullopt;
    // The button is the index into the share formats: 1 saves "swatches", 4 saves "gpl". The
    // snapshot brings in colours edited but not yet written back.
    const auto written = save_palette_file(folder, SHARE_FORMATS[*a.button], list.snapshot()[index]);
    if (!written) return i18n::tr(written.error());
    return saved_message(*written);
}

DialogOutcome answer_internet(PaletteDialogs& d, DialogAnswer a, const FetchImage& fetch,
                              std::function<void()> repaint) {
    if (!d.internet || (!a.button && !a.dismissed)) return std::nullopt;
    // Copied before the reset, which destroys the typed text.
    const std::string typed = detail::valid_utf8(*d.internet);
    d.internet.reset();
    if (a.button != 1u) return std::nullopt;
    const std::string link(detail::trim(typed));
    // Only the two web schemes reach the fetch: "httpx:" or "http:/" are no links.
    if (!link.starts_with("https://") && !link.starts_with("http://")) return i18n::tr("Dat is geen link");
    // Replaces an earlier job; its thread may still finish, but its result goes to a slot that is
    // no longer polled.
    d.job.emplace(link, fetch, std::move(repaint));
    return i18n::tr("Afbeelding ophalen…");
}

DialogOutcome poll_internet_job(PaletteDialogs& d, PaletteList& list) {
    if (!d.job) return std::nullopt;
    auto result = d.job->poll();
    // Two layers: the outer optional says whether the job is done, the inner expected whether it
    // succeeded.
    if (!result) return std::nullopt;
    // The result is already held here, so the job can go before the result is used, and the next
    // frame has nothing to poll.
    d.job.reset();
    if (!*result) return i18n::tr(result->error());
    return list.add_from_picture(**result, uitext::nl("internetfoto"));
}

} // namespace palettes
