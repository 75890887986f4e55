// Pairing a second computer: the giving side's code and QR window with its polling job, the
// taking side's code window with its claim job, and the drawing that goes along.
#include <imgui.h>

#include <atomic>
#include <thread>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "sync.h"
#include "syncui.h"

namespace syncui {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Pairs two computers with requests that run on background threads, while the windows draw from
// values passed to them. On the giving side start_pairing launches pairing_job, which publishes
// the code and polls for the other device while handoff_upload_job uploads the drawing beside it.
// On the taking side claim_job redeems the typed code, and await_handoff then waits for the
// drawing and fetches it. The jobs report through a shared TransferState, whose finished flag also
// stops a giving job. The interval is in milliseconds, and atomic because several threads read it
// while another may store it.
std::atomic<std::int64_t> poll_ms{2000};

void pause_between_polls() {
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms.load()));
}

ImU32 theme_text() {
    return ui::is_dark() ? IM_COL32(0xF1, 0xEB, 0xE0, 255) : IM_COL32(0x1E, 0x1C, 0x1A, 255);
}

// A large label as it is, untranslated.
void big(std::string_view text, float size, bool medium) {
    ImGui::PushFont(ui::font(medium ? ui::Family::Medium : ui::Family::Proportional, size).first);
    ImGui::PushStyleColor(ImGuiCol_Text, theme_text());
    ImGui::PushTextWrapPos(0.0f);
    // Passing both ends means the view needs no terminating zero, and a percent sign in the text
    // is not read as a format.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// The change runs with the lock held, so fields set in one call appear together to a reader that
// takes the same lock. Keep requests and waits out of it.
void set_fields(sync_::TransferState& s, auto&& change) {
    std::lock_guard guard(s.lock);
    change(s);
}

} // namespace

// The new interval counts from the next pause on, as poll_ms is read anew each time; a pause
// already begun keeps its old length. It also caps the delay at the start of handoff_upload_job.
void set_poll_interval_for_test(std::chrono::milliseconds interval) {
    poll_ms.store(interval.count());
}

void start_pairing(main_::App& app) {
    std::optional<fs::path> folder = app.drawing_folder();
    // A game drawing never leaves this computer: the other device logs in without it.
    if (app.is_game_drawing()) folder.reset();
    if (folder) app.queue_action(main_::Action::Save{});
    SyncState& s = app.sync_state;
    // The old pairing is told to stop: its job ends after its next poll.
    if (s.pair_job) set_fields(*s.pair_job, [](sync_::TransferState& t) { t.finished = true; });
    // The old picture shows the previous code, so it goes before the new job can publish another
    // one.
    free_qr_picture(s.pair_picture);
    s.pair_job = std::make_shared<sync_::TransferState>();
    // pairing_job has its own limit of 300 seconds, which starts only after pair/create has
    // answered, so the job can run slightly past this moment. Change the two together.
    s.pair_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    // The detached thread holds its own reference to the state, so replacing pair_job later does
    // not pull the state away from a job that still runs.
    std::thread(pairing_job, std::move(folder), s.pair_job).detach();
}

void pairing_job(std::optional<fs::path> folder, Shared state) {
    state->set_text(uitext::nl("Code maken…"));
    // Without a folder the request carries a JSON null as its doc, and the pairing then only logs
    // the other device in.
    const Json doc = folder ? Json(sync_::doc_id_of(*folder)) : Json();
    const sync_::SyncReply reply = sync_::post_json("pair/create", Json{{"doc", doc}});
    if (!sync_::reply_ok(reply)) {
        state->fail(sync_::error_text(reply));
        return;
    }
    // A member that is missing or not a string becomes an empty string, so a malformed reply does
    // not throw here.
    auto text_of = [&](const char* name) {
        const Json* m = sync_::reply_member(reply, name);
        return m && m->is_string() ? m->get<std::string>() : std::string();
    };
    const std::string pair = text_of("pair");
    set_fields(*state, [&](sync_::TransferState& t) {
        t.code = text_of("code");
        t.qr = text_of("qr");
        t.pair = pair;
        t.text = folder ? "Tekening klaarzetten…" : "Er gaat geen tekening mee.";
    });
    // A std::thread destroyed while joinable ends the whole program, so each way out from here on
    // has to join or detach it.
    std::optional<std::thread> upload;
    if (folder) upload.emplace(handoff_upload_job, *folder, pair, state);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        const sync_::SyncReply poll = sync_::post_json("pair/poll", Json{{"pair", pair}});
        const Json* linked = sync_::reply_member(poll, "state");
        // This word is a value in the server's reply, not interface text, so it must not be
        // translated.
        if (linked && linked->is_string() && linked->get<std::string>() == "gekoppeld") {
            const Json* device = sync_::reply_member(poll, "device");
            std::string name = device && device->is_string() ? device->get<std::string>() : std::string();
            if (name.empty()) name = "je andere toestel";
            set_fields(*state, [&](sync_::TransferState& t) { t.device = name; });
            break;
        }
        // The flag is looked at after the poll, so a stop takes effect once the running request
        // has returned. The upload may go on by itself, since it was given its own copies of the
        // folder, the pair and the state.
        if (state->is_finished()) {
            if (upload) upload->detach();
            return;
        }
        pause_between_polls();
    }
    // Reached when the device has linked and also when time ran out. Waiting here keeps finished
    // from being set before the upload has written its last text.
    if (upload) upload->join();
    set_fields(*state, [](sync_::TransferState& t) { t.finished = true; });
}

void handoff_upload_job(fs::path folder, std::string pair, Shared state) {
    // With the default interval of 2000 this waits 1500 ms; with a test interval of 10 it waits 10
    // ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(1500, poll_ms.load())));
    const sync_::HandoffUpload result =
        sync_::upload_for_handoff(folder, [&](std::string text) { state->set_text(std::move(text)); });
    const std::string failed =
        "De tekening kon niet mee (geen verbinding of de cloud staat nog niet aan). Gebruik dan Direct overzetten.";
    if (result.kind == sync_::HandoffUpload::Kind::Failed) {
        // Only the text changes: pairing_job polls on, because the other device can still log in
        // without the drawing.
        state->set_text(failed);
        return;
    }
    // Announces the uploaded revision at most three times, with a second after each refusal. The
    // ready text appears only once the server has accepted it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Json body{{"pair", pair}, {"doc", sync_::doc_id_of(folder)}, {"rev", result.rev}};
        if (sync_::reply_ok(sync_::post_json("pair/doc", body))) {
            state->set_text(uitext::nl("✓ De tekening staat klaar."));
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // The other device would wait for nothing: say so rather than "ready".
    state->set_text(failed);
}

void claim_job(std::string code, Shared state) {
    state->set_text(uitext::nl("Koppelen…"));
    const auto claimed = sync_::claim_pairing(code);
    if (!claimed) {
        state->fail(claimed.error());
        return;
    }
    const std::string name = claimed->paired_from.empty() ? "je andere toestel" : claimed->paired_from;
    // The pairing itself has succeeded here, and the text given to fail says so; without a usable
    // document id there is nothing to wait for.
    if (!sync_::valid_doc_id(claimed->doc)) {
        state->fail("✓ Gekoppeld met " + name + ". Er ging geen tekening mee.");
        return;
    }
    state->set_text(i18n::trf("✓ Gekoppeld met %1$s. De tekening wordt klaargezet…", name));
    await_handoff(claimed->pair, claimed->doc, state);
}

void await_handoff(std::string pair, std::string doc, Shared state) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (true) {
        const sync_::SyncReply poll = sync_::post_json("pair/poll", Json{{"pair", pair}});
        const Json* rev = sync_::reply_member(poll, "rev");
        // A rev that is missing, unreadable or zero counts as not ready yet, so only a positive
        // revision ends the wait.
        if (rev && sync_::json_i64(*rev).value_or(0) > 0) break;
        // Checked after the poll, so at least one request is made and a drawing that is ready on
        // the last poll is still accepted.
        if (std::chrono::steady_clock::now() >= deadline) {
            state->fail("Het andere toestel kon de tekening niet klaarzetten. Je bent wel ingelogd.");
            return;
        }
        pause_between_polls();
    }
    state->set_text(uitext::nl("Tekening ophalen…"));
    const auto folder = sync_::fetch_handoff(doc, [&](int percent) {
        state->set_text(i18n::trf("Tekening ophalen… %1$s%%", percent));
    }, sync_::open_drawing());
    if (folder) {
        // Both fields change under one lock, so whoever sees this job finished also finds the
        // folder to open.
        set_fields(*state, [&](sync_::TransferState& t) {
            t.opened = *folder;
            t.finished = true;
        });
    } else {
        state->fail("De tekening kon niet worden opgehaald. Je bent wel ingelogd.");
    }
}

void open_take_window(main_::App& app) {
    app.sync_state.take_code = std::string();
    app.sync_state.take_job.reset();
}

// Minutes are not padded but seconds are: 125 gives 2:05 and 59 gives 0:59. Zero and negative
// values give the expired text, so the remainder is never negative.
std::string countdown_text(std::int64_t seconds) {
    if (seconds <= 0) return i18n::tr("Verlopen");
    char time[32];
    std::snprintf(time, sizeof time, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return i18n::trf("Nog %1$s", std::string(time));
}

void pair_give_body(const std::string& device, const std::string& code, const std::optional<QrPicture>& picture,
                    std::int64_t seconds, const std::string& status) {
    ImGui::BeginGroup();
    // A linked device takes precedence over the code, so the QR code and countdown vanish once it
    // is known. With neither, as before the first reply, only the status is drawn.
    if (!device.empty()) {
        big("🎉", 40.0f, false);
        big(i18n::trf("Je tekent nu verder op %1$s.", device), 20.0f, true);
    } else if (!code.empty()) {
        ui::hint_text("Open Brimlet op je andere toestel en kies 👤 Account › Verder van ander toestel. Scan de "
                      "QR-code of typ de code over.");
        if (picture && picture->texture != 0) {
            ImGui::Dummy(ImVec2(0.0f, 10.0f));
            // Centres the 240 wide picture: 400 available gives an indent of 80. Below 240 the
            // indent stays zero instead of moving the picture left.
            const float indent = std::max(0.0f, (ImGui::GetContentRegionAvail().x - 240.0f) / 2.0f);
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + indent);
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(picture->texture)), ImVec2(240.0f, 240.0f));
        }
        big(code, 34.0f, true);
        big(countdown_text(seconds), 16.0f, false);
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    if (!status.empty()) ui::hint_text(status);
    ImGui::EndGroup();
}

std::optional<std::size_t> pair_give_window(float width, const std::string& device, const std::string& code,
                                            const std::optional<QrPicture>& picture, std::int64_t seconds,
                                            const std::string& status, bool finished) {
    (void)width;
    ui::heading("Ander toestel koppelen");
    pair_give_body(device, code, picture, seconds, status);
    // The or binds before the choice, so either a known device or a finished job gives the closing
    // label. The button's id below stays the same when the label changes.
    const std::string_view label = !device.empty() || finished ? "Klaar" : "Annuleren";
    const std::string_view labels[] = {label};
    const std::string_view ids[] = {"koppelen:knop"};
    return ui::dialog_buttons(labels, ids);
}

// The returned index depends on the state: without a job 0 cancels and 1 pairs, with a job 0 is
// the single button. The entered flag is written only while the code field is shown.
std::optional<std::size_t> pair_take_window(float width, bool has_job, std::string& code, bool& entered,
                                            const std::string& status, bool finished) {
    ui::heading("Verder van ander toestel");
    if (!has_job) {
        ui::hint_text("Op je andere toestel: 👤 Account › Ander toestel koppelen (of ☁ Op al je toestellen › 📲 Ander "
                      "toestel koppelen). Typ hier de code van 8 tekens. Deze computer wordt dan ingelogd op dat account.");
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        ImGui::PushFont(ui::font(ui::Family::Proportional, 24.0f).first);
        // ImGui takes a width of zero as its default and a negative one as a distance from the
        // right edge, hence the floor of 1.
        ImGui::SetNextItemWidth(std::max(1.0f, width - 48.0f));
        entered = ui::kit::text_field("##koppelcode", code, "ABCD-EFGH", ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::PopFont();
        constexpr std::string_view labels[] = {"Annuleren", "Koppelen"};
        constexpr std::string_view ids[] = {"koppelen-nemen:annuleren", "koppelen-nemen:koppelen"};
        return ui::dialog_buttons(labels, ids);
    }
    ui::hint_text(status);
    if (!finished) {
        ui::spinner(20.0f);
        constexpr std::string_view labels[] = {"Niet wachten"};
        return ui::dialog_buttons(labels);
    }
    constexpr std::string_view labels[] = {"Sluiten"};
    return ui::dialog_buttons(labels);
}

} // namespace syncui
