// The palette list of the App: the one place where working colours go back into palettes.
#include <algorithm>

#include "colorpanel.h"
#include "i18n.h"
#include "palettes.h"

namespace palettes {

namespace {

// Palettes store packed colours, while editing happens on Rgb values. write_back is the way back.
std::vector<Rgb> working_of(const Palette& p) {
    std::vector<Rgb> out;
    out.reserve(p.colors.size());
    for (std::uint32_t c : p.colors)
        out.push_back(colorpanel::from_packed(c));
    return out;
}

} // namespace

// load compares stored old colours with these 18, so changing a value or the order would make an
// untouched old set look like the user's own.
std::vector<Rgb> legacy_default_colors() {
    static constexpr std::uint32_t COLORS[] = {0x1E1C1A, 0x5A5754, 0xA8A49E, 0xFFFFFF, 0xC62828, 0xEF6C00,
                                               0xF9A825, 0xFDD835, 0x7CB342, 0x2E7D32, 0x00897B, 0x039BE5,
                                               0x1565C0, 0x283593, 0x6A1B9A, 0xD81B60, 0x8D6E63, 0xF2D7C1};
    std::vector<Rgb> out;
    for (std::uint32_t c : COLORS)
        out.push_back(colorpanel::from_packed(c));
    return out;
}

PaletteList PaletteList::defaults() {
    PaletteList list;
    list.palettes = builtin_palettes();
    list.active = 0;
    // front() relies on builtin_palettes giving at least one palette.
    list.working = working_of(list.palettes.front());
    return list;
}

// Stored palettes win. Without a single readable one the built-in palettes stay, and old colours
// that differ from the old default go in front of them. Null pointers and wrong JSON types count
// as absent.
PaletteList PaletteList::load(const nlohmann::json* palettes, const nlohmann::json* palette_active,
                              std::span<const Rgb> legacy) {
    PaletteList list = defaults();
    std::vector<Palette> stored;
    if (palettes && palettes->is_array()) {
        for (const nlohmann::json& element : *palettes) {
            if (auto p = palette_from_json(element)) stored.push_back(std::move(*p));
        }
    }
    if (!stored.empty()) {
        list.palettes = std::move(stored);
        std::size_t active = 0;
        if (palette_active && palette_active->is_number_unsigned()) {
            // Limited to the last palette: a stored 9 with three palettes gives 2. The comparison
            // runs in 64 bits, before the cast.
            active = static_cast<std::size_t>(
                std::min<std::uint64_t>(palette_active->get<std::uint64_t>(), list.palettes.size() - 1));
        } else if (palette_active && palette_active->is_number_integer() &&
                   palette_active->get<std::int64_t>() >= 0) {
            // A JSON number made from a signed int is not "unsigned", even when it is positive, so
            // it needs a branch of its own.
            active = std::min<std::size_t>(static_cast<std::size_t>(palette_active->get<std::int64_t>()),
                                           list.palettes.size() - 1);
        }
        list.active = active;
    } else {
        const std::vector<Rgb> old_default = legacy_default_colors();
        const auto first = legacy.first(std::min(legacy.size(), MAX_COLORS));
        if (!first.empty() &&
            !std::equal(first.begin(), first.end(), old_default.begin(), old_default.end())) {
            Palette mine{i18n::tr("Mijn palet"), {}};
            for (const Rgb& c : first)
                mine.colors.push_back(colorpanel::to_packed(c));
            // active is still 0, so the palette put in front is also the one shown.
            list.palettes.insert(list.palettes.begin(), std::move(mine));
        }
    }
    // Comes last, because both branches may have changed which palette is the active one.
    list.working = working_of(list.palettes[list.active]);
    return list;
}

// Saves from a snapshot, so edits still in `working` go along without changing the list itself.
nlohmann::json PaletteList::settings_keys() const {
    const std::vector<Palette> saved = snapshot();
    const std::size_t shown = saved.empty() ? 0 : std::min(active, saved.size() - 1);
    return {{"palette_active", shown}, {"palettes", palettes_to_json(saved)}};
}

// An active index past the end means that no palette owns the working colours, and nothing is
// written. add and remove rely on this.
void PaletteList::write_back() {
    if (active >= palettes.size()) return;
    std::vector<std::uint32_t>& colors = palettes[active].colors;
    colors.clear();
    for (const Rgb& c : working)
        colors.push_back(colorpanel::to_packed(c));
}

void PaletteList::select(std::size_t index) {
    // Must come before active changes, or the edits would land in the newly chosen palette.
    write_back();
    if (palettes.empty()) {
        active = 0;
        working.clear();
        return;
    }
    active = std::min(index, palettes.size() - 1);
    working = working_of(palettes[active]);
}

// Puts the new palette in front and makes it active, after saving the edits of the current one.
void PaletteList::add(std::string_view name, std::span<const std::uint32_t> colors) {
    write_back();
    Palette p{cut_name(name), {}};
    // Keeps the lower 24 bits: 0xFF1E1C1A is stored as 0x1E1C1A.
    for (std::uint32_t c : colors.first(std::min(colors.size(), MAX_COLORS)))
        p.colors.push_back(c & 0xFFFFFFu);
    palettes.insert(palettes.begin(), std::move(p));
    active = palettes.size(); // none: the select below writes nothing back
    select(0);
}

bool PaletteList::remove(std::size_t index) {
    // The last palette cannot be removed, so the list does not become empty this way.
    if (palettes.size() < 2 || index >= palettes.size()) return false;
    write_back();
    palettes.erase(palettes.begin() + static_cast<std::ptrdiff_t>(index));
    std::size_t next = active;
    // Palettes behind the removed one move up a place: with active 2, removing 0 makes it 1.
    // Removing the active one shows its successor, or the new last palette if there is none.
    if (index < active) --next;
    active = palettes.size(); // the removed palette's colours must not be written anywhere
    select(std::min(next, palettes.size() - 1));
    return true;
}

std::vector<Palette> PaletteList::snapshot() const {
    // Works on a copy, so that a const list can still hand out its palettes with the current edits
    // in them.
    PaletteList copy = *this;
    copy.write_back();
    return std::move(copy.palettes);
}

std::string PaletteList::add_from_picture(std::span<const std::uint32_t> colors,
                                          std::string_view source_word) {
    // Without colours the list stays as it was and just the message goes back.
    if (colors.empty()) return i18n::tr("Geen kleuren gevonden");
    const std::string source = i18n::tr(source_word);
    add(i18n::trf("Uit %1$s · %2$s", source, colorpanel::date_label()), colors);
    return i18n::trn(colors.size(), "Nieuw palet met %1$s kleur uit de %2$s", "Nieuw palet met %1$s kleuren uit de %2$s",
                     colors.size(), source);
}

std::string import_palette_action(PaletteList& list, const std::filesystem::path& path) {
    const auto palette = import_palette_path(path);
    if (!palette) return i18n::tr(palette.error());
    list.add(palette->name, palette->colors);
    // add puts the new palette in front, so the message shows the name and count as stored, after
    // cutting.
    const Palette& added = list.palettes.front();
    return i18n::trn(added.colors.size(), "Palet \"%1$s\" toegevoegd (%2$s kleur)",
                     "Palet \"%1$s\" toegevoegd (%2$s kleuren)", added.name, added.colors.size());
}

std::string PaletteList::restore_builtins() {
    // Brings the working colours into the list first, so that the built-in palettes are added to
    // its current state.
    palettes = snapshot();
    const std::size_t added = append_builtin_palettes(palettes);
    if (added == 0) return i18n::tr("Alle standaardpaletten zijn er al");
    return i18n::trn(added, "%1$s palet teruggezet", "%1$s paletten teruggezet", added);
}

} // namespace palettes
