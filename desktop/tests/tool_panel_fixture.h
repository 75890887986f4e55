#pragma once
// The tool options panel and the option bar in a GUI context of their own: the tool state they
// read, the actions they queue and the trace of what they showed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bars.h"
#include "gui_test_context.h"
#include "main.h"

struct ToolPanelFixture : GuiTestContext {
    main_::ToolState tool;
    bars::PanelFacts facts;
    std::vector<main_::Action> pending;
    bars::Trace trace;
    bars::PanelEffects effects;

    ToolPanelFixture() { ImGui::GetIO().DisplaySize = ImVec2(900, 1400); }
    // The tags of the queued tool actions, in order.
    std::vector<std::uint32_t> tags() const {
        std::vector<std::uint32_t> out;
        for (const main_::Action& a : pending)
            if (const auto* t = std::get_if<main_::Action::Tool>(&a.kind)) out.push_back(t->action.tag());
        return out;
    }
    // The command of the last queued action, a tool action of kind K.
    template <class K> const K& last() const {
        return std::get<K>(std::get<main_::Action::Tool>(pending.back().kind).action.kind);
    }
};

template <class K> std::uint32_t tag_of(K k) {
    return tools::ToolAction(k).tag();
}
