// Direct transfer in the program: the send job behind the send window, the probe and import
// jobs behind the receive window, and the two windows' bodies.
#include <imgui.h>

#include <thread>

#include "docs.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "sync.h"
#include "syncui.h"

namespace syncui {

namespace fs = std::filesystem;

// A drawing is left out when its folder holds an entry named ".spel". The lookup does not follow
// links, so a link of that name counts even if its target is gone. A failed lookup, normally
// because there is no such entry, keeps the drawing.
std::vector<fs::path> without_game_drawings(const std::vector<docs::DocEntry>& entries) {
    std::vector<fs::path> out;
    for (const docs::DocEntry& e : entries) {
        std::error_code ec;
        (void)fs::symlink_status(e.path / ".spel", ec);
        if (!ec) continue;
        out.push_back(e.path);
    }
    return out;
}

// Without `folders` it sends all drawings except those of games. A given list is used as it is, so
// the caller does that check itself, as "send_one" does. An empty list returns before anything is
// replaced, which leaves a running transfer alone.
void start_send(main_::App& app, std::optional<std::vector<fs::path>> folders) {
    std::vector<fs::path> list = folders ? std::move(*folders) : without_game_drawings(docs::list_docs(docs::docs_root()));
    if (list.empty()) {
        app.toast("Er zijn geen tekeningen om te versturen.");
        return;
    }
    SyncState& s = app.sync_state;
    // Dropping the previous slot releases its sender: its port closes, its folder goes.
    s.send_job = std::make_shared<sync_::TransferState>();
    s.sender = std::make_shared<sync_::SenderSlot>();
    // The old picture has to go: `ensure_picture` keeps an existing one and would show the
    // previous code with the new offer.
    free_qr_picture(s.send_picture);
    std::thread(send_job, std::move(list), s.send_job, s.sender).detach();
}

void send_job(std::vector<fs::path> folders, Shared state, std::shared_ptr<sync_::SenderSlot> slot) {
    // "send_one" queues a save just before this job starts; the folders are first read after this
    // pause. It runs on the job's thread, so the window keeps drawing.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto sender = sync_::prepare_send(folders, [&](std::string text) { state->set_text(std::move(text)); });
    if (!sender) {
        state->fail(sender.error());
        return;
    }
    // The offer text is read before the sender is moved away on the next line.
    const std::string offer = sync_::offer_text(*sender);
    // The sender is in its slot before the code is published, so a code on the screen has its
    // sender behind it.
    slot->put(std::move(*sender));
    state->set_qr(offer);
}

void probe_job(sync_::DirectOffer offer, Shared state, std::shared_ptr<ProbeSlot> slot) {
    auto probed = sync_::probe_offer(offer, [&](std::string text) { state->set_text(std::move(text)); });
    if (!probed) {
        state->fail(probed.error());
        return;
    }
    // The probe goes into the slot before the manifest is published. The manifest makes the
    // "Ontvangen" button appear, and `import_job` expects the probe to be there once that is
    // pressed.
    slot->put(std::move(probed->first));
    state->set_received(std::move(probed->second));
}

void import_job(sync_::TransferManifest manifest, std::shared_ptr<ProbeSlot> slot, Shared state) {
    // Taking the probe empties the slot, so one probe serves one import. An empty slot ends the
    // job with an error text instead of a transfer.
    const std::optional<sync_::ReceiveProbe> probe = slot->take();
    if (!probe) {
        state->finish_receive(std::unexpected(std::string("Verbinding kwijt.")));
        return;
    }
    // The stop flag is passed by address; it stays valid because this function holds its own
    // reference to the record. `apply_receive_choice` sets it from the UI thread.
    state->finish_receive(sync_::receive_drawings(
        *probe, manifest, [&](std::string text) { state->set_text(std::move(text)); }, &state->stop));
}

std::string offer_summary(const sync_::TransferManifest& m) {
    const std::string from = m.from.empty() ? i18n::tr("ander toestel") : m.from;
    const std::size_t count = m.docs.size();
    const std::string count_text = i18n::trn(count, "%1$s tekening", "%1$s tekeningen", count);
    std::string names;
    // At most five names are listed and the rest is counted: 7 drawings give five names and " en
    // nog 2", 6 give " en nog 1", and 5 give no addition.
    for (std::size_t i = 0; i < count && i < 5; ++i) {
        if (i > 0) names += ", ";
        names += m.docs[i].second;
    }
    const std::string more = count >= 6 ? i18n::trf(" en nog %1$s", count - 5) : std::string();
    return i18n::trf("Van %1$s: %2$s (%3$s): %4$s%5$s.\n\nTekeningen die hier al staan worden niet overschreven; een "
                     "andere versie komt erbij als kopie.",
                     from, count_text, sync_::size_text(m.size), names, more);
}

void send_body(const std::optional<QrPicture>& picture, const std::optional<std::string>& summary,
               const std::string& status, const std::string& offer) {
    (void)offer;
    // No picture at all means the offer is still being prepared; a picture with texture 0 means
    // there is an offer but no drawn code.
    if (!picture) {
        ui::hint_text(status);
        ui::spinner(20.0f);
        return;
    }
    ui::hint_text("Kies op het andere toestel: 👤 Account › Op al je toestellen › Ontvangen, en scan deze code.");
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    // Centres the square of 260: with 412 available the indent is (412 - 260) / 2 = 76. In a
    // narrower space it is 0, never negative.
    const float indent = std::max(0.0f, (ImGui::GetContentRegionAvail().x - 260.0f) / 2.0f);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
    if (picture->texture != 0)
        ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture->texture)), ImVec2(260.0f, 260.0f));
    else
        ImGui::Dummy(ImVec2(260.0f, 260.0f));
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ui::hint_text(summary && !summary->empty() ? *summary : std::string());
    ui::hint_text("Alleen wie deze code ziet, kan de tekeningen openen. Laat dit venster open tot het andere toestel "
                  "klaar is.");
}

std::optional<std::size_t> send_window(float width, const std::optional<QrPicture>& picture,
                                       const std::optional<std::string>& summary, const std::string& status,
                                       const std::string& offer) {
    const float content = std::max(0.0f, width - 48.0f);
    ui::heading("Tekeningen versturen");
    (void)content;
    ImGui::BeginGroup();
    send_body(picture, summary, status, offer);
    ImGui::EndGroup();
    // The receive window asks for this text on a computer that cannot scan the code.
    if (!offer.empty()) {
        // The answer is the index in these lists, so labels and ids keep the same order;
        // `send_window_step` takes 1 as copying and 0 as closing.
        constexpr std::string_view labels[] = {"Klaar", "Code kopiëren (voor de computer)"};
        constexpr std::string_view ids[] = {"direct-versturen:klaar", "direct-versturen:kopieren"};
        return ui::dialog_buttons(labels, ids);
    }
    constexpr std::string_view labels[] = {"Klaar"};
    constexpr std::string_view ids[] = {"direct-versturen:klaar"};
    return ui::dialog_buttons(labels, ids);
}

// Shows one of three stages: the input field without a view, the offer while a manifest waits for
// an answer, and after that progress or result. `offer` is edited in place at the first stage.
std::optional<std::size_t> receive_window(float width, const std::optional<ReceiveView>& view, std::string& offer) {
    const float content = std::max(0.0f, width - 48.0f);
    ui::heading("Tekeningen ontvangen");
    if (!view) {
        ui::hint_text("Kies op het andere toestel Versturen en tik daar op \"Code kopiëren (voor de computer)\". Plak "
                      "die code hier (bijvoorbeeld uit een bericht aan jezelf).");
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        // At the full width this is 460 - 48 = 412. The minimum of 1 matters because ImGui reads 0
        // as its default width and a negative value as a distance from the right edge.
        ImGui::SetNextItemWidth(std::max(1.0f, content));
        (void)ui::kit::text_field("##aanbod", offer, "Brimlet-direct:{…}");
        constexpr std::string_view labels[] = {"Annuleren", "Ontvangen"};
        constexpr std::string_view ids[] = {"direct-ontvangen:annuleren", "direct-ontvangen:ontvangen"};
        return ui::dialog_buttons(labels, ids);
    }
    if (view->received && !view->finished) {
        ui::hint_text(offer_summary(*view->received));
        constexpr std::string_view labels[] = {"Annuleren", "Ontvangen"};
        constexpr std::string_view ids[] = {"direct-ontvangen:annuleren", "direct-ontvangen:akkoord"};
        const auto pressed = ui::dialog_buttons(labels, ids);
        // The shift by 10 sets these buttons apart from the input stage: "Annuleren" becomes 10
        // and "Ontvangen" 11, so `apply_receive_choice` starts the import and not another probe.
        if (pressed) return *pressed + 10;
        return std::nullopt;
    }
    ui::hint_text(view->text);
    // "Sluiten" and "Stoppen" both report 0 and close the window; the difference is only whether a
    // job is still running to notice the stop flag.
    if (view->finished) {
        constexpr std::string_view labels[] = {"Sluiten"};
        return ui::dialog_buttons(labels);
    }
    ui::spinner(20.0f);
    constexpr std::string_view labels[] = {"Stoppen"};
    return ui::dialog_buttons(labels);
}

} // namespace syncui
