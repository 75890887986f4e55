#pragma once
// The contents of the small windows the frame hosts: the new-drawing dialog, help, the upscale
// question, the error dialog, the drawing's information and the quit prompt.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc.h"
#include "ui.h"

namespace ui {

// ---- New-drawing dialog

// The size a chosen preset gives: the screen's, the table's, or (own size) the one set.
void choose_preset(NewDrawingDialog& dialog, std::size_t preset, ScreenSize screen);
// Each side into 16 up to the largest allowed side.
void clamp_new_size(NewDrawingDialog& dialog, std::uint32_t largest);
// The dialog's content for one frame.
void new_drawing_dialog(NewDrawingDialog& dialog, ScreenSize screen, std::uint32_t largest, bool& create,
                        bool& cancel);

// ---- Small windows

// The help table: 32 rows of a control and what it does (Dutch).
struct HelpRow {
    std::string_view control, effect;
};
std::span<const HelpRow> help_rows();
void help_window(const std::filesystem::path& root);
// "✨ Scherp opschalen" answers 1, "Zo laten" 0.
void upscale_prompt(std::optional<int>& choice);
void error_dialog(std::string_view text, bool& ok);
// The rows of the drawing information, labels and values in Dutch (values untranslated).
std::vector<std::pair<std::string, std::string>>
drawing_info_rows(const DocMeta& meta, const std::optional<std::filesystem::path>& folder);
void drawing_info_window(const DocMeta& meta, const std::optional<std::filesystem::path>& folder);
// The quit question after a failed save: 0 "Annuleren", 1 "Toch afsluiten".
std::optional<std::size_t> quit_prompt(float width, std::string_view error);

// ---- The frame's hosts of these windows and of the home screen

void new_drawing_host(main_::App& app, GuiContext& context);
void home_host(main_::App& app, GuiContext& context);
void help_host(main_::App& app, GuiContext& context);
void upscale_host(main_::App& app, GuiContext& context);
void error_host(main_::App& app, GuiContext& context);
void info_host(main_::App& app, GuiContext& context);
void quit_host(main_::App& app, GuiContext& context);

} // namespace ui
