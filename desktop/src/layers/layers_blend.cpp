// What the layer lists show and ask for, apart from drawing it: the blend-mode names and
// letters, the list entries with their groups, the cards' texts, the drop of a dragged card,
// the multi-selection and its commands, and which buttons apply to a layer.
#include <algorithm>
#include <cmath>

#include "engine.h"
#include "geom.h"
#include "i18n.h"
#include "layers.h"
#include "main.h"
#include "uitext.h"
#include "utf8.h"

namespace layers {

namespace {

// The blend-mode names are translated as blend modes: "Delen" here divides, it does not share.
constexpr std::string_view BLEND_CONTEXT = "mengmodus";

struct BlendInfo {
    std::string_view name;
    std::string_view letter;
};
// Indexed by the numeric value of the layer's blend mode, so the rows must keep the order of that
// enum. The letter codes are case sensitive: "Dk" and "DK" are different modes.
constexpr std::array<BlendInfo, BLEND_MODE_COUNT> BLENDS = {{
    {"Normaal", "N"},
    {"Vermenigvuldigen", "M"},
    {"Bleken", "S"},
    {"Bedekken", "O"},
    {"Donkerder", "Dk"},
    {"Lichter", "Lt"},
    {"Kleur tegenhouden", "Kt"},
    {"Kleur doordrukken", "Kd"},
    {"Fel licht", "HL"},
    {"Zacht licht", "ZL"},
    {"Verschil", "V"},
    {"Optellen", "+"},
    {"Lineair doordrukken", "LD"},
    {"Donkerdere kleur", "DK"},
    {"Lichtere kleur", "LK"},
    {"Levendig licht", "VL"},
    {"Lineair licht", "LL"},
    {"Puntlicht", "PL"},
    {"Harde mix", "HM"},
    {"Uitsluiting", "U"},
    {"Aftrekken", "\u2212"},
    {"Delen", "\u00F7"},
    {"Kleurtoon", "T"},
    {"Verzadiging", "Vz"},
    {"Kleur", "K"},
    {"Helderheid", "H"},
}};

// Falls back to the first row for an index past the table, so callers need no range check of their
// own.
const BlendInfo& blend(std::uint32_t index) {
    return index < BLENDS.size() ? BLENDS[index] : BLENDS[0];
}

std::uint32_t blend_index(const LayerMeta& layer) {
    return static_cast<std::uint32_t>(layer.blend);
}

std::optional<std::size_t> position_of(std::span<const LayerMeta> layers, std::uint32_t id) {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == id) return i;
    return std::nullopt;
}

// The chosen layers' positions, lowest first; ids no longer there are left out.
std::vector<std::size_t> chosen_positions(std::span<const LayerMeta> layers,
                                          std::span<const std::uint32_t> ids) {
    // Sorting and removing duplicates lets callers take front and back as the bounds of the choice
    // and compare the size with the distance between them.
    std::vector<std::size_t> out;
    for (const std::uint32_t id : ids)
        if (const auto p = position_of(layers, id)) out.push_back(*p);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

std::string_view blend_name(std::uint32_t index) {
    return i18n::tr_in_static(BLEND_CONTEXT, blend(index).name);
}

namespace {

// The Dutch templates of the names the program gives layers; the engine gets them translated.
constexpr std::string_view LAYER_NAME = uitext::nl("Laag %1$s"), MASK_NAME = uitext::nl("Masker %1$s"),
                           COPY_NAME = uitext::nl("%1$s kopie");
constexpr std::string_view NAME_LANGUAGES[] = {"nl", "en", "de", "fr"};

// Empty text is refused, so a bare "Laag " is not taken for a numbered name.
bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::string shown_layer_name(std::string_view stored) {
    // The digit test keeps this template from swallowing longer names. "Masker Laag 3 kopie" first
    // matches the mask template; the rest, "Laag 3 kopie", fits here with "3 kopie", which is not
    // a number, and so falls through to the copy template, which leaves "Laag 3".
    if (const auto n = i18n::match_any_language(LAYER_NAME, stored); n && all_digits(*n)) return i18n::trf(LAYER_NAME, *n);
    // The inner name is resolved by the same function, so each nested part is translated
    // separately. Every step strips the template's own words, so the recursion ends.
    if (const auto of = i18n::match_any_language(MASK_NAME, stored)) return i18n::trf(MASK_NAME, shown_layer_name(*of));
    if (const auto of = i18n::match_any_language(COPY_NAME, stored)) return i18n::trf(COPY_NAME, shown_layer_name(*of));
    return i18n::tr(stored);
}

bool default_layer_name(std::string_view name) {
    // Works on the trimmed name, and no name at all counts as a default one.
    const std::string_view t = utf8::trim_blanks(name);
    if (t.empty()) return true;
    for (const std::string_view code : NAME_LANGUAGES) {
        const std::string_view templ = i18n::lookup(code, LAYER_NAME);
        // The fixed word is whatever stands before the placeholder in that language's template,
        // such as "Layer" for English. What follows it must be digits or nothing, so "Layer 3" and
        // "Layer" both count while "Layer sky" does not.
        const std::string_view word = utf8::trim_blanks(templ.substr(0, templ.find("%1$s")));
        if (t.starts_with(word) && std::ranges::all_of(utf8::trim_blanks(t.substr(word.size())),
                                                       [](char c) { return c >= '0' && c <= '9'; }))
            return true;
    }
    return false;
}

void name_new_layers_in_language(Engine& engine) {
    // The templates are passed with their placeholders intact. The order here is layer, copy,
    // mask, background, which is not the order in which the constants are declared.
    engine.layer_names = {std::string(i18n::tr_static(LAYER_NAME)), std::string(i18n::tr_static(COPY_NAME)),
                          std::string(i18n::tr_static(MASK_NAME)), i18n::tr("Achtergrond")};
}

std::string_view blend_letter(std::uint32_t index) {
    return blend(index).letter;
}

std::string trimmed(std::string_view text) {
    return std::string(utf8::trim_blanks(text));
}

std::string group_name_of(std::string_view text) {
    // The drawing keeps this many characters of a group's name.
    constexpr std::size_t limit = 40;
    std::string name = trimmed(text);
    std::size_t at = 0;
    // Counts decoded characters but advances in bytes, so the cut never splits a multi-byte
    // character. Forty-one times "é" is 82 bytes; the loop stops after 40 characters at byte 80. A
    // shorter name is kept whole.
    for (std::size_t count = 0; at < name.size() && count < limit; ++count)
        at += utf8::decode(name, at).size;
    name.resize(at);
    return name;
}

std::vector<ListEntry> list_entries(std::span<const LayerMeta> layers, std::uint32_t active,
                                    const std::set<std::string>& collapsed) {
    std::vector<ListEntry> out;
    // Walks from the top of the stack down; i is one past the next layer to list, which lets the
    // unsigned counter stop at 0.
    std::size_t i = layers.size();
    while (i > 0) {
        const std::size_t top = i - 1;
        const LayerMeta& layer = layers[top];
        if (!layer.group) {
            out.push_back({false, top, 0, 0});
            --i;
            continue;
        }
        // Extends the run downward while the layer beneath has the same group. The same name
        // further down, after a gap, gets a header of its own.
        std::size_t begin = top;
        while (begin > 0 && layers[begin - 1].group == layer.group)
            --begin;
        // The end is exclusive. With positions 1 and 2 grouped between ungrouped 0 and 3, the
        // entries are card 3, a header over [1, 3), cards 2 and 1, then card 0.
        out.push_back({true, top, begin, top + 1});
        const bool folded = collapsed.contains(*layer.group);
        // The decrement sits in the condition, so p runs from top down to begin and stops
        // correctly when begin is 0.
        for (std::size_t p = top + 1; p-- > begin;)
            if (!folded || layers[p].id == active) out.push_back({false, p, 0, 0});
        i = begin;
    }
    return out;
}

std::string card_name(const LayerMeta& layer) {
    std::string out;
    if (layer.clip) out += "↳ ";
    if (layer.mask) out += "◐ ";
    if (layer.locked) out += "🔒 ";
    return out + shown_layer_name(layer.name);
}

std::string card_subtitle(const LayerMeta& layer, bool active, bool options_shown) {
    std::string out(blend_name(blend_index(layer)));
    // The margin keeps an opacity that misses 1 by a rounding error from showing a percentage.
    if (layer.opacity < 0.999f) out += " · " + std::to_string(std::lround(layer.opacity * 100.0f)) + "%";
    if (layer.alpha_lock) out += " · " + i18n::tr("alfa-slot");
    if (layer.clip) out += " · " + i18n::tr("knipmasker");
    // Assigns instead of appending: for a mask this text replaces the blend mode, opacity and tags
    // gathered so far. Only the hint for the active card still follows it.
    if (layer.mask) out = i18n::tr("laagmasker · zwart verbergt, wit toont");
    if (active && !options_shown) out += "  ·  " + i18n::tr("tik voor opties ▾");
    return out;
}

std::string detail_line(const LayerMeta& layer) {
    std::string out = std::to_string(std::lround(layer.opacity * 100.0f)) + "%  ";
    out += blend_name(blend_index(layer));
    constexpr std::string_view sep = "  · ";
    const auto tag = [&](bool on, std::string_view text) {
        // Tags that do not apply add no separator either. The text is translated here, so callers
        // pass the Dutch source.
        if (!on) return;
        out += sep;
        out += i18n::tr(text);
    };
    tag(layer.mask, "◎ masker");
    tag(layer.locked, "🔒");
    tag(layer.alpha_lock, "alfa-slot");
    tag(layer.reference, "referentie");
    tag(layer.text.has_value(), "tekst");
    return out;
}

std::vector<LayerOp> drop_moves(std::uint32_t layer, float offset, float pitch) {
    // Divides in double and saturates the result to 32 bits. An offset of 130 with a pitch of 60
    // gives 2.17, rounded to 2.
    const auto steps = geom::sat_cast<std::int32_t>(std::round(static_cast<double>(offset) / pitch));
    std::vector<LayerOp> out;
    // The offset grows downward while positions grow upward, hence the reversed sign: 2 rows down
    // become two moves of -1.
    const std::int32_t step = steps < 0 ? 1 : -1;
    // Widened to 64 bits before abs, because the lowest 32-bit value has no positive counterpart
    // in 32 bits.
    for (std::int64_t k = 0; k < std::abs(static_cast<std::int64_t>(steps)); ++k)
        out.emplace_back(LayerOp::Move{layer, step});
    return out;
}

void toggle_selection(std::vector<std::uint32_t>& selected, std::uint32_t layer,
                      std::optional<std::uint32_t> active) {
    // Once a selection exists, a click only toggles the clicked layer and the active layer plays
    // no part.
    if (!selected.empty()) {
        const auto at = std::find(selected.begin(), selected.end(), layer);
        if (at != selected.end())
            selected.erase(at);
        else
            selected.push_back(layer);
        return;
    }
    // The active layer goes in first, so with layer 4 active a click on 7 selects {4, 7}. A click
    // on the active layer itself selects just that one.
    if (active && *active != layer) selected.push_back(*active);
    selected.push_back(layer);
}

std::optional<std::string> merge_selection(main_::App& app, std::span<const LayerMeta> layers) {
    PanelState& panel = app.tool.layer_panel;
    // The size test comes first, so front and back are not read on an empty choice. Positions are
    // sorted and unique, so they are contiguous exactly when the span equals the count: 2, 3, 4
    // span 3 and pass, while 2 and 4 span 3 with only two layers and are refused.
    const std::vector<std::size_t> at = chosen_positions(layers, panel.selected_layers);
    if (at.size() < 2 || at.back() - at.front() + 1 != at.size())
        return std::string("Samenvoegen kan alleen met lagen die op elkaar liggen");
    for (std::size_t p = at.front(); p <= at.back(); ++p)
        if (layers[p].locked || layers[p].mask)
            return std::string("Samenvoegen lukt niet: er zit een vergrendelde laag of masker tussen");
    if (!app.engine) return std::nullopt;
    const std::uint32_t merges = app.engine->merge_layer_range(layers[at.front()].id, layers[at.back()].id);
    panel.selected_layers.clear();
    // The engine reports merges, and joining three layers takes two, so the message adds one.
    return i18n::trn(merges + 1, "%1$s laag samengevoegd · Ctrl+Z = terug", "%1$s lagen samengevoegd · Ctrl+Z = terug", merges + 1);
}

std::optional<std::string> delete_selection(PanelState& panel, std::span<const LayerMeta> layers,
                                            std::vector<LayerOp>& ops) {
    const auto& chosen = panel.selected_layers;
    // The whole choice is checked before anything is queued, so a refusal deletes nothing and
    // keeps the selection.
    if (chosen.size() >= layers.size()) return std::string("Er moet één laag blijven");
    for (const LayerMeta& layer : layers)
        if (layer.locked && std::find(chosen.begin(), chosen.end(), layer.id) != chosen.end())
            return std::string("Er zit een vergrendelde laag bij");
    for (const std::uint32_t id : chosen)
        ops.emplace_back(LayerOp::Delete{id});
    // Read before the clear, because `chosen` is a reference to the very list that is emptied.
    const std::size_t n = chosen.size();
    panel.selected_layers.clear();
    return i18n::trn(n, "%1$s laag verwijderd · Ctrl+Z = terug", "%1$s lagen verwijderd · Ctrl+Z = terug", n);
}

void toggle_selection_visibility(const PanelState& panel, std::span<const LayerMeta> layers,
                                 std::vector<LayerOp>& ops) {
    // One visible layer is enough to hide them all. From a mixed choice the first use hides every
    // layer and the next shows every layer.
    bool any_visible = false;
    for (const std::uint32_t id : panel.selected_layers)
        if (const auto p = position_of(layers, id)) any_visible = any_visible || layers[*p].visible;
    for (const std::uint32_t id : panel.selected_layers)
        ops.emplace_back(LayerOp::SetVisible{id, !any_visible});
}

std::optional<std::string> make_group(main_::App& app, std::string name) {
    PanelState& panel = app.tool.layer_panel;
    name = group_name_of(name);
    if (name.empty()) name = "Groep";
    if (!app.open_doc()) {
        panel.selected_layers.clear();
        return std::nullopt;
    }
    {
        // A copy, so the positions and ids read from it do not shift while the moves below change
        // the drawing.
        const std::vector<LayerMeta> layers = app.open_doc()->meta.layers;
        std::vector<std::size_t> at = chosen_positions(layers, panel.selected_layers);
        // Topmost first: that layer stays where it is and the others are moved to it in order,
        // which keeps their relative stacking.
        std::reverse(at.begin(), at.end());
        std::vector<std::uint32_t> ids;
        for (const std::size_t p : at)
            ids.push_back(layers[p].id);
        for (std::size_t k = 1; k < ids.size(); ++k) {
            const std::size_t t = at.front();
            // The k-th layer lands k places under the topmost. With 1, 3 and 5 chosen, the layer
            // at 3 goes to 4 and then the one at 1 goes to 3, giving 3, 4, 5. Naming comes after
            // the moves, when the layers form one run.
            app.engine->move_layer(ids[k], t >= k ? t - k : 0);
        }
        for (const std::uint32_t id : ids)
            app.engine->set_layer_group(id, name);
    }
    panel.selected_layers.clear();
    return i18n::trf("Groep \"%1$s\" gemaakt", name);
}

std::vector<GridEntry> action_grid(const LayerMeta& layer, std::size_t position, std::size_t count) {
    const bool bottom = position == 0, top = position + 1 >= count;
    std::vector<GridEntry> out;
    out.push_back({"Naam wijzigen", true, 38, 0});
    // Masks have no style tile, so a tile's place in the list can differ from its command number;
    // use the command to identify it.
    if (!layer.mask) out.push_back({"Laagstijl", true, 26, 1});
    out.push_back({"Dupliceren", true, 14, 2});
    // Locks are not considered for this tile; the MergeDown operation checks them itself and
    // answers with a message.
    out.push_back({"Samenvoegen omlaag", !bottom && !layer.mask, 15, 3});
    out.push_back({"Omhoog", !top, 16, 4});
    out.push_back({"Omlaag", !bottom, 17, 5});
    out.push_back({"Laag wissen", !layer.locked, 39, 6});
    out.push_back({"Verwijderen", count >= 2, 13, 7});
    return out;
}

StackButtons stack_buttons(std::span<const LayerMeta> layers, std::size_t position) {
    StackButtons b;
    // A position outside the list leaves every button off.
    if (position >= layers.size()) return b;
    const LayerMeta& layer = layers[position];
    b.remove = layers.size() >= 2 && !layer.locked;
    b.up = position + 1 < layers.size();
    b.down = position > 0;
    // The same conditions MergeDown tests, with the position checked first so that the layer below
    // exists when its lock is read.
    b.merge = position > 0 && !layer.mask && !layer.locked && !layers[position - 1].locked;
    return b;
}

} // namespace layers
