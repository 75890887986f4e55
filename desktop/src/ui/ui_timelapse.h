#pragma once
// The main window's time-lapse screens: the full-window player with its control strip, and
// what the dialog's answers do.
#include <chrono>

#include "ui.h"

namespace main_ {
struct App;
}
namespace export_ {
struct TimelapsePlayer;
struct TimelapseDialogAnswers;
} // namespace export_

namespace ui {

// The frame's hosts of the full-window player and of the dialog "Time-lapse".
void timelapse_player_host(main_::App& app, GuiContext& context);
void timelapse_dialog_host(main_::App& app, GuiContext& context);
// The full-window view "time-lapse-speler": the frame as large as fits above the control
// strip; a click on it plays or pauses. True when the player is to close.
bool timelapse_screen(Rect screen, export_::TimelapsePlayer& player,
                      std::chrono::steady_clock::time_point now);
// The control strip: the position slider and the button row. True on "Sluiten".
bool timelapse_player_controls(export_::TimelapsePlayer& player, float width,
                               std::chrono::steady_clock::time_point now);
// Play or pause, "⏮ Begin", the speed and the time label, "Sluiten" (sets `close`).
void timelapse_player_buttons(export_::TimelapsePlayer& player, bool& close,
                              std::chrono::steady_clock::time_point now);
// The player's clock and frame reading for this frame: closed on an empty list, the finished
// read taken as the new picture, the next read started.
void timelapse_player_step(main_::App& app);
// What the dialog's answers do, after the window: close, play, wipe, the film's save dialog
// and thread, and the result message.
void timelapse_dialog_result(main_::App& app, const export_::TimelapseDialogAnswers& answers, bool confirming,
                             bool backdrop);

} // namespace ui
