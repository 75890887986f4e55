#pragma once
// What a demo or screenshot run keeps in the App; apart from the demo module's header so
// that the App's header needs no more of the module than this.
#include <memory>
#include <optional>
#include <string>

namespace demo {

struct DemoAnchors;

struct DemoState {
    // The anchor registry of the run; while it is there, widgets mark where they stand.
    std::shared_ptr<DemoAnchors> anchors;
    // The id of a list item that scrolls itself into view (screenshot runs).
    std::optional<std::string> scroll;
};

} // namespace demo
