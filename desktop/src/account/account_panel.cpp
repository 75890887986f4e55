// The account window: whether this computer is logged in, and the account actions as a grid
// of large tiles.
#include <algorithm>
#include <cfloat>

#include "account.h"
#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "store.h"
#include "uitext.h"

namespace account {

namespace {

// In points, both between the columns and as the target between rows; `tile_width` and the drawing
// loop must use the same value or the last column would miss the right edge.
constexpr float GAP = 8.0f;
constexpr float TILE_PADDING = 12.0f;
constexpr float WIDE_GRID = 520.0f;
constexpr std::chrono::seconds TOKEN_LOOK_INTERVAL{1};

// Array order is the order on screen. The last field is the action id that `account_tiles`,
// `answered` and `apply_panel_action` compare with, so an id has to change in all of them
// together.
constexpr Tile TILES[] = {
    {uitext::nl("Inloggen"), uitext::nl("Met je e-mailadres, zonder wachtwoord"), "👤", "login"},
    {uitext::nl("Verder van ander toestel"), uitext::nl("Code van je andere toestel typen"), "📥", "pair_take"},
    {uitext::nl("Op al je toestellen"), uitext::nl("Synchroniseren en direct overzetten"), "☁", "sync"},
    {uitext::nl("Ander toestel koppelen"), uitext::nl("QR-code: daar verder tekenen"), "📲", "pair_give"},
    {uitext::nl("Uitloggen"), uitext::nl("Op deze computer"), "↩️", "logout"},
};

ui::Premul card_fill() {
    return ui::opaque(ui::is_dark() ? 0x322E29 : 0xE9E3D8);
}

// 5 % towards white in the dark theme, towards black in the light one.
ui::Premul hovered(ui::Premul c) {
    // Adding 0.5 before the cast rounds to nearest: a dark channel of 50 becomes 50 + 10.25, so
    // 60; a light one of 233 becomes 233 - 11.65, so 221. Alpha stays as it is, which suits the
    // opaque card colour: mixing a translucent premultiplied colour towards 255 could lift a
    // channel above its alpha.
    const auto mix = [](std::uint8_t v, int to) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + (to - v) * 0.05f + 0.5f), 0, 255));
    };
    const int to = ui::is_dark() ? 255 : 0;
    return {mix(c.r, to), mix(c.g, to), mix(c.b, to), c.a};
}

void draw_text(ImDrawList* dl, ui::FontSpec f, ImVec2 at, ui::Premul colour, const std::string& text, float wrap) {
    // Held in a local because `AddText` takes pointers into it. A `wrap` of 0 means no wrapping.
    const std::string shown = ui::kit::drawable(text);
    dl->AddText(ui::font(f.family, f.size).first, f.size, at, ui::straight(colour), shown.c_str(),
                shown.c_str() + shown.size(), wrap);
}

// Whether the sync subsystem answers the tile's action yet.
bool answered(const main_::App& app, std::string_view id) {
    // An empty hook means nothing handles the action: the tile is then drawn dimmed and takes no
    // clicks. Ids without a hook count as answered.
    if (id == "sync") return static_cast<bool>(app.account.open_sync);
    if (id == "pair_give") return static_cast<bool>(app.account.start_pairing);
    if (id == "pair_take") return static_cast<bool>(app.account.open_take_window);
    return true;
}

} // namespace

ui::Premul red() {
    return ui::opaque(ui::is_dark() ? 0xEC6F57 : 0xC23A22);
}

std::vector<Tile> account_tiles(bool logged_in) {
    std::vector<Tile> out;
    // Logged out this leaves login, pair_take and sync; logged in it leaves pair_take, sync,
    // pair_give and logout.
    for (const Tile& t : TILES) {
        const std::string_view id = t.id;
        if (id == "login" && logged_in) continue;
        if ((id == "pair_give" || id == "logout") && !logged_in) continue;
        out.push_back(t);
    }
    return out;
}

int grid_columns(float width) {
    return width >= WIDE_GRID ? 3 : 2;
}

float tile_width(float width) {
    const int columns = grid_columns(width);
    // The gaps come off first, one fewer than there are columns: 520 wide gives (520 - 16) / 3 =
    // 168, and 519 gives (519 - 8) / 2 = 255.5.
    return (width - static_cast<float>(columns - 1) * GAP) / static_cast<float>(columns);
}

bool logged_in(main_::App& app) {
    AccountState& a = app.account;
    const auto now = app.now();
    // An empty `token_stored` means not read yet and forces a read at once; a stored false is a
    // real answer and is kept for the interval. This spares a token lookup on every frame.
    if (!a.token_stored || now - a.token_read_at >= TOKEN_LOOK_INTERVAL) {
        a.token_stored = load_token().has_value();
        a.token_read_at = now;
    }
    return *a.token_stored;
}

// `logged_in` is the caller's value and hides the function of that name in this body, so the card,
// the tiles and the delete link agree within one frame. Nothing is applied here; the result goes
// to `apply_panel_action`.
std::optional<std::string> account_panel(main_::App& app, float width, bool logged_in, bool busy) {
    std::optional<std::string> action;
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // The header: the back arrow and the title.
    {
        const ui::FontSpec arrow{ui::Family::Proportional, 30.0f};
        const ImVec2 size = ui::text_size(arrow, "‹");
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The click area is 8 wider than the arrow, which is drawn 4 in so that it sits in the
        // middle.
        const ui::Response back = ui::kit::sense("##terug", ImVec2(size.x + 8.0f, size.y), true);
        draw_text(dl, arrow, ImVec2(at.x + 4.0f, at.y), ui::text_color(), "‹", 0.0f);
        if (back.hovered) ImGui::SetTooltip("%s", i18n::tr("Terug").c_str());
        if (back.clicked) action = "close";
        ImGui::SameLine(0.0f, 8.0f);
        const ui::FontSpec title = ui::serif_font(24.0f);
        const std::string text = i18n::tr("Je Brimlet-account");
        const ImVec2 ts = ui::text_size(title, text);
        const ImVec2 t = ImGui::GetCursorScreenPos();
        draw_text(dl, title, ImVec2(t.x, t.y + (size.y - ts.y) * 0.5f), ui::text_color(), text, 0.0f);
        // Drawing through the draw list does not move the ImGui cursor, so this reserves the
        // title's space, as tall as the arrow to keep the line even.
        ImGui::Dummy(ImVec2(ts.x, size.y));
    }
    ImGui::Dummy(ImVec2(0.0f, 12.0f));

    if (logged_in) {
        const auto email = store::get(EMAIL_KEY);
        // A missing or non-text preference shows as an empty card instead of throwing in `get`.
        const std::string shown = email.is_string() ? email.get<std::string>() : std::string();
        const ui::FontSpec f{ui::Family::Proportional, 15.0f};
        // Measured with the same wrap width as it is drawn with; the 32 and 28 are the 16 at the
        // sides and 14 above and below, counted twice.
        const ImVec2 ts = ui::text_size(f, shown, width - 32.0f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 end(at.x + width, at.y + ts.y + 28.0f);
        dl->AddRectFilled(at, end, ui::straight(card_fill()), 16.0f);
        draw_text(dl, f, ImVec2(at.x + 16.0f, at.y + 14.0f), ui::text_color(), shown, width - 32.0f);
        ImGui::Dummy(ImVec2(width, end.y - at.y));
    }

    // The tile grid.
    const std::vector<Tile> tiles = account_tiles(logged_in);
    const int columns = grid_columns(width);
    const float tw = tile_width(width);
    const float wrap = tw - 2.0f * TILE_PADDING;
    const ui::FontSpec title_font = ui::medium_font(16.0f);
    const ui::FontSpec sub_font{ui::Family::Proportional, 12.0f};
    // Rounds up to whole rows: 4 tiles in 3 columns give rows of 3 and 1, and row 2 stops because
    // 6 is not below 4.
    for (std::size_t row = 0; row * static_cast<std::size_t>(columns) < tiles.size(); ++row) {
        const std::size_t first = row * static_cast<std::size_t>(columns);
        const std::size_t last = std::min(tiles.size(), first + static_cast<std::size_t>(columns));
        // The tallest tile sets the height of its whole row. The 54 is the top padding of 12, the
        // 30 down to the title and the bottom padding of 12; the minimum of 96 holds while both
        // texts together need no more than 42.
        float row_h = 96.0f;
        for (std::size_t i = first; i < last; ++i)
            row_h = std::max(row_h, ui::text_size(title_font, i18n::tr(tiles[i].title), wrap).y +
                                        ui::text_size(sub_font, i18n::tr(tiles[i].subtitle), wrap).y + 54.0f);
        // ImGui adds its own item spacing after this spacer, so only the rest of GAP is asked for;
        // the clamp avoids a negative height when the style's spacing is larger.
        ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, GAP - ImGui::GetStyle().ItemSpacing.y)));
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        for (std::size_t i = first; i < last; ++i) {
            const Tile& t = tiles[i];
            const bool enabled = answered(app, t.id);
            const ImVec2 at(origin.x + static_cast<float>(i - first) * (tw + GAP), origin.y);
            ImGui::SetCursorScreenPos(at);
            // All tiles share one label, so the index is what gives each its own ImGui id.
            ImGui::PushID(static_cast<int>(i));
            const ui::Response r = ui::kit::sense("##tegel", ImVec2(tw, row_h), enabled);
            ImGui::PopID();
            ui::Premul fill = card_fill();
            if (r.hovered && enabled) fill = hovered(fill);
            dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(fill), 14.0f);
            const ui::Premul ink = enabled ? ui::text_color() : ui::dimmed_grey();
            const ui::Premul sub_ink = enabled ? ui::grey_color() : ui::dimmed_grey();
            draw_text(dl, {ui::Family::Proportional, 22.0f}, ImVec2(at.x + TILE_PADDING, at.y + TILE_PADDING), ink,
                      std::string(t.icon), 0.0f);
            const std::string title = i18n::tr(t.title);
            const ImVec2 title_at(at.x + TILE_PADDING, at.y + TILE_PADDING + 30.0f);
            draw_text(dl, title_font, title_at, ink, title, wrap);
            const float title_h = ui::text_size(title_font, title, wrap).y;
            draw_text(dl, sub_font, ImVec2(title_at.x, title_at.y + title_h), sub_ink, i18n::tr(t.subtitle), wrap);
            ui::demo_anchor("licentie:" + std::string(t.id), r.rect);
            // While a job runs the tiles keep their look and their hover, but a click is dropped.
            if (r.clicked && enabled && !busy) action = std::string(t.id);
        }
        // Each tile placed the cursor itself. Going back to the origin and reserving the full row
        // once makes the layout advance by exactly one row, also when the last row is not full.
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(ImVec2(width, row_h));
    }

    if (logged_in) {
        ImGui::Dummy(ImVec2(0.0f, 22.0f));
        const ui::FontSpec f{ui::Family::Proportional, 13.0f};
        const std::string text = i18n::tr("Account verwijderen…");
        const ImVec2 ts = ui::text_size(f, text);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ui::Response link = ui::kit::sense("##verwijderen", ts, true);
        draw_text(dl, f, at, red(), text, 0.0f);
        if (link.hovered) dl->AddLine(ImVec2(at.x, at.y + ts.y), ImVec2(at.x + ts.x, at.y + ts.y), ui::straight(red()));
        // Only reports the wish; `apply_panel_action` opens the question and nothing is deleted
        // yet.
        if (link.clicked) action = "delete";
    }
    if (busy) {
        ImGui::Dummy(ImVec2(0.0f, 8.0f));
        ui::spinner(22.0f);
    }
    return action;
}

void apply_panel_action(main_::App& app, std::string_view action) {
    AccountState& a = app.account;
    if (action == "close") {
        app.tool.bars.account_window_open = false;
    } else if (action == "login") {
        // The login starts at the address step, with the error of an earlier attempt cleared so
        // that it does not show in the fresh dialog.
        a.login_step = LoginStep::Email;
        a.login_error.clear();
        a.login_error_marker = false;
    } else if (action == "logout") {
        // One account job at a time: with one running, the action is dropped. It goes to a job
        // because `logout` may wait for the service up to CALL_TIMEOUT, which would freeze the
        // window. `logout` has no result, so the job reports success.
        if (!a.job) app.start_account_job("logout", [] {
            logout();
            return std::expected<void, std::string>{};
        });
    } else if (action == "delete") {
        a.confirm_delete = true;
    } else if (action == "sync") {
        // The hooks are tested again here because calling an empty one would fail, whatever route
        // the action took.
        if (a.open_sync) a.open_sync(app);
    } else if (action == "pair_give") {
        if (a.start_pairing) a.start_pairing(app);
    } else if (action == "pair_take") {
        if (a.open_take_window) a.open_take_window(app);
    }
}

} // namespace account
