// The extras browser, the body of the "Extra's" sheet: a search field, the group tabs and a
// grid of cards, three to a row; a tap on a card runs its extra.
#include <algorithm>
#include <cmath>

#include "i18n.h"
#include "kit.h"
#include "main.h"
#include "store.h"
#include "tablet.h"
#include "toolsearch.h"

namespace tablet {

namespace {

// Two of these gaps make up the 12 points that extras_browser subtracts before dividing the width
// by three; a change here needs the same change there.
constexpr float CARD_GAP = 6.0f;
constexpr float CARD_INSET = 10.0f;

// Tells whether a stored tab name still belongs to a group, so that an outdated setting is not
// used as the current tab.
bool is_tab(std::string_view id) {
    return std::ranges::any_of(EXTRAS_GROUPS, [id](const ExtrasGroup& g) { return g.id == id; });
}

// Measures each run between spaces and line breaks. Past the last separator the search finds
// nothing and the minimum turns that into the end of the text; empty runs are skipped, and empty
// text gives 0.
float widest_word(ui::FontSpec spec, std::string_view text) {
    float widest = 0.0f;
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t q = std::min(text.find_first_of(" \n", p), text.size());
        if (q > p) widest = std::max(widest, ui::text_size(spec, text.substr(p, q - p)).x);
        p = q + 1;
    }
    return widest;
}

struct CardLayout {
    CardText icon, title, description;
};
// The icon gets a practically unlimited wrap and stays on one line. The title may take two lines
// and shrink from 14 to 10 points, the description three lines and shrink from 11 to 9.
CardLayout extra_card_layout(const ExtraEntry& e, float card_width) {
    const float wrap = extra_card_wrap(card_width);
    return {card_text({ui::Family::Proportional, 22.0f}, i18n::tr(e.icon), 1.0e6f, 1),
            card_text(ui::medium_font(14.0f), i18n::tr(e.title), wrap, 2, 10.0f),
            card_text({ui::Family::Proportional, 11.0f}, i18n::tr(e.description), wrap, 3, 9.0f)};
}

void draw_text(ImDrawList* dl, ui::FontSpec spec, ImVec2 at, ui::Premul colour, const std::string& text) {
    if (text.empty()) return;
    dl->AddText(ui::font(spec.family, spec.size).first, spec.size, at, ui::straight(colour), text.c_str(),
                text.c_str() + text.size());
}

// One card; true when tapped. Extras that cannot run yet are drawn dimmed and take no tap.
bool extra_card(const ExtraEntry& e, const CardLayout& l, float width, float height) {
    // Asked afresh on every draw, so a card becomes tappable as soon as its extra can run.
    const bool enabled = extra_available(e.action, e.argument);
    ImGui::PushID(e.id.c_str());
    const ui::Response r = ui::kit::sense("##karte", ImVec2(width, height), enabled);
    ImGui::PopID();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ui::Premul fill =
        r.hovered && enabled ? ui::card_hover(ui::raised_color(), ui::is_dark()) : ui::raised_color();
    dl->AddRectFilled(r.rect.min, r.rect.max, ui::straight(fill), 14.0f);
    if (r.hovered && enabled) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const ui::Premul text = enabled ? ui::text_color() : ui::grey_color();
    const ImVec2 o = r.rect.min;
    // The same minimum of 26 is used when extras_browser computes the row height; the two have to
    // agree or the texts would not fit the card.
    const float icon_h = std::max(l.icon.size.y, 26.0f);
    draw_text(dl, l.icon.font, ImVec2(o.x + CARD_INSET, o.y + 8.0f), text, l.icon.text);
    draw_text(dl, l.title.font, ImVec2(o.x + CARD_INSET, o.y + 8.0f + icon_h), text, l.title.text);
    draw_text(dl, l.description.font, ImVec2(o.x + CARD_INSET, o.y + 8.0f + icon_h + l.title.size.y + 2.0f),
              enabled ? ui::grey_color() : ui::hint_color(), l.description.text);
    ui::demo_anchor("extra:" + e.title, r.rect);
    return r.clicked;
}

void extras_group_tabs(bool any_used, const ExtrasCatalogue& catalogue, bool searching,
                       std::string_view current, float width) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    const float left = ImGui::GetCursorScreenPos().x;
    bool first = true;
    for (const ExtrasGroup& g : EXTRAS_GROUPS) {
        // The often-used tab appears once something has been used, any other tab only if the
        // catalogue holds an entry of its group.
        const bool shown =
            g.id == OFTEN_USED
                ? any_used
                : std::ranges::any_of(catalogue, [&g](const ExtraEntry& e) { return e.group == g.id; });
        if (!shown) continue;
        const std::string label = i18n::tr(g.label);
        // Wraps before a tab that would stick out of the sheet.
        if (!first) {
            // SameLine moves the cursor to where the tab would go, and only then can its right
            // edge be tested. With the left edge at 0, a width of 300, the cursor at 240 and a
            // label of 50, the edge is 240 + 82 = 322, so a new line starts.
            ImGui::SameLine();
            const float pill = ui::text_size(ui::medium_font(14.0f), label).x + 32.0f;
            if (ImGui::GetCursorScreenPos().x + pill > left + width) ImGui::NewLine();
        }
        first = false;
        // During a search no tab is highlighted, because the results come from all groups.
        const ui::Response r = ui::pill_button(label, !searching && g.id == current, false, true, false);
        ui::demo_anchor("extras_group:" + std::string(g.id), r.rect);
        if (r.clicked) {
            // The choice is remembered in the store and the search is emptied, since a query would
            // override the tab. The caller has already read both, so the new tab shows from the
            // next frame.
            store::set("extra_tab", std::string(g.id));
            extras_search().clear();
        }
    }
    ImGui::PopStyleVar();
}

void glossary_rows(const std::vector<const toolsearch::ToolTerm*>& terms, float width) {
    const ui::FontSpec spec{ui::Family::Proportional, 13.0f};
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2.0f));
    for (const toolsearch::ToolTerm* t : terms) {
        std::string text = "📖 ";
        // A term without synonyms keeps only the equals sign and its name on the first line.
        if (!t->synonyms.empty()) text += t->synonyms.front();
        text += " = ";
        text += t->name;
        text += "\n";
        text += t->where;
        const std::string shown = ui::kit::drawable(text);
        const ImVec2 ts = ui::text_size(spec, shown, width - 20.0f);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(at, ImVec2(at.x + width, at.y + ts.y + 12.0f), ui::straight(ui::raised_color()),
                          12.0f);
        ImFont* f = ui::font(spec.family, spec.size).first;
        dl->AddText(f, spec.size, ImVec2(at.x + 10.0f, at.y + 6.0f), ui::straight(ui::text_color()),
                    shown.c_str(), shown.c_str() + shown.size(), width - 20.0f);
        // Drawing into the draw list does not move the cursor; the Dummy claims the row's height
        // so that the next row lands below it.
        ImGui::Dummy(ImVec2(width, ts.y + 12.0f));
    }
    ImGui::PopStyleVar();
}

} // namespace

// Width left for text between the two insets: a card of 120 leaves 100.
float extra_card_wrap(float card_width) {
    return card_width - 2.0f * CARD_INSET;
}

// Fits text to a width in two steps: first the font shrinks for the widest word, then the text is
// broken into at most max_lines lines. The returned font is the one to draw with, as it may be
// smaller than the one asked for.
CardText card_text(ui::FontSpec spec, const std::string& text, float wrap, int max_lines, float min_size) {
    const std::string shown = ui::kit::drawable(text);
    // Shrunk in half points until the widest word fits: a word broken in two reads as two words.
    const float widest = widest_word(spec, shown);
    if (widest > wrap && min_size < spec.size) {
        // First guess by proportion, rounded down to half points: 14 points with a widest word of
        // 130 and a wrap of 100 gives 10.77, so 10.5. Glyph widths need not scale evenly, so the
        // loop measures again and goes down by halves to the minimum.
        float size = std::max(min_size, std::floor(spec.size * wrap / widest * 2.0f) / 2.0f);
        while (size > min_size && widest_word({spec.family, size}, shown) > wrap)
            size = std::max(min_size, size - 0.5f);
        spec.size = size;
    }
    ImFont* f = ui::font(spec.family, spec.size).first;
    const float scale = spec.size / f->FontSize;
    std::string out;
    const char* p = shown.c_str();
    const char* end = p + shown.size();
    int lines = 0;
    while (p < end && lines < max_lines) {
        const char* brk = f->CalcWordWrapPositionA(scale, p, end, wrap);
        if (brk == p) brk = p + 1; // a single glyph wider than the wrap
        std::string line(p, brk);
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        p = brk;
        // Spaces and line breaks at the break are swallowed, so no line starts with a space and
        // blank lines disappear.
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        ++lines;
        // The ellipsis is added only when the last permitted line leaves text over; text that just
        // fits stays as it is.
        if (lines == max_lines && p < end) {
            while (!line.empty() && ui::text_size(spec, line + "…").x > wrap) {
                line.pop_back();
                while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
                    line.pop_back();
            }
            line += "…";
        }
        if (!out.empty()) out += '\n';
        out += line;
    }
    return {out, spec, out.empty() ? ImVec2(0, 0) : ui::text_size(spec, out)};
}

// Goes through the same layout as the drawn card, so its font, breaks and size are those seen on
// screen.
CardText extra_card_title(const ExtraEntry& entry, float card_width) {
    return extra_card_layout(entry, card_width).title;
}

// One string shared by the search field and the tabs, kept for the whole run of the program, so a
// query survives closing the sheet.
std::string& extras_search() {
    static std::string text;
    return text;
}

// A stored tab counts only if it is a known group and, for the often-used one, if something has
// been used. Otherwise the often-used tab is the default, or "leren" while there are no counts.
std::string extras_current_tab(bool any_used) {
    const store::Json v = store::get("extra_tab");
    if (v.is_string()) {
        const std::string tab = v.get<std::string>();
        if (is_tab(tab) && (tab != OFTEN_USED || any_used)) return tab;
    }
    return std::string(any_used ? OFTEN_USED : "leren");
}

// A query takes precedence over the tab and searches the whole catalogue. The pointers returned
// point into the catalogue, which must outlive them.
std::vector<const ExtraEntry*> extras_shown(const ExtrasCatalogue& catalogue, std::string_view query,
                                            std::string_view tab) {
    if (!query.empty()) {
        std::vector<const ExtraEntry*> out;
        for (const ExtraEntry& e : catalogue)
            if (extra_matches(e, query)) out.push_back(&e);
        return out;
    }
    if (tab == OFTEN_USED) return often_used_extras(catalogue);
    return extras_in_group(catalogue, tab);
}

void extras_browser(main_::App& app, float offered_width) {
    const float width = offered_width - 4.0f;
    ImGui::PushItemWidth(width);
    // Built anew on each call and kept until the end, because the cards and the tapped entry are
    // pointers into it.
    const ExtrasCatalogue catalogue = extras_catalogue(app);
    const bool any_used = std::ranges::any_of(catalogue, extra_was_used);
    const std::string tab = extras_current_tab(any_used);
    std::string& search = extras_search();
    ui::kit::text_field("##extras_zoek", i18n::tr("🔍 Zoeken (ook Engels, bijv. liquify)"), search, width);
    // Taken after the text field has handled this frame's typing, so the results follow at once.
    // As a separate copy it is unaffected when a tab clears the search.
    const std::string query = ui::search_key(search);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    extras_group_tabs(any_used, catalogue, !query.empty(), tab, width);

    const std::vector<const ExtraEntry*> cards = extras_shown(catalogue, query, tab);
    std::vector<const toolsearch::ToolTerm*> terms;
    // Up to four glossary terms accompany a search; without a query the list is empty and no rows
    // are drawn.
    if (!query.empty()) terms = toolsearch::rank_matches(query, 4);
    glossary_rows(terms, width);
    if (cards.empty() && terms.empty()) {
        const std::string text = i18n::tr("Niets gevonden");
        const ui::FontSpec spec{ui::Family::Proportional, 14.0f};
        draw_text(ImGui::GetWindowDrawList(), spec, ImGui::GetCursorScreenPos(), ui::grey_color(), text);
        ImGui::Dummy(ui::text_size(spec, text));
    }

    // An offered width of 376 leaves 372 after the margin, and (372 - 12) / 3 gives cards of 120.
    const float card_w = (width - 12.0f) / 3.0f;
    const ExtraEntry* tapped = nullptr;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(CARD_GAP, CARD_GAP));
    for (std::size_t row = 0; row < cards.size(); row += 3) {
        const std::size_t n = std::min<std::size_t>(3, cards.size() - row);
        CardLayout layouts[3];
        float height = 0.0f;
        // The whole row is measured before any card is drawn, because its cards share the height
        // of the tallest. The 18 points are 8 above the icon, 2 between title and description and
        // 8 below.
        for (std::size_t k = 0; k < n; ++k) {
            layouts[k] = extra_card_layout(*cards[row + k], card_w);
            height = std::max(height, std::max(layouts[k].icon.size.y, 26.0f) + layouts[k].title.size.y +
                                          layouts[k].description.size.y + 18.0f);
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0) ImGui::SameLine();
            // The tap is only noted here, so that the remaining cards are still drawn from the
            // same state.
            if (extra_card(*cards[row + k], layouts[k], card_w, height)) tapped = cards[row + k];
        }
    }
    ImGui::PopStyleVar();
    ImGui::PopItemWidth();
    // Runs last, after the style and width stacks are back in balance, since the extra may change
    // the app's state and the open sheet.
    if (tapped) choose_extra(app, *tapped);
}

void extras_sheet(main_::App& app) {
    // May be called every frame; it draws nothing unless the extras sheet is the open one.
    if (app.tool.sheet.open != ui::SHEET_EXTRAS) return;
    ui::sheet_shell(app.tool.sheet,
                    [&app](const ui::SheetPlacement& p) { extras_browser(app, p.width - 30.0f); });
}

} // namespace tablet
