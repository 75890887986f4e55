#pragma once
// Replaces the environment and the wall clock for one test.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sys.h"

class FakeSystem {
  public:
    using Vars = std::map<std::string, std::string, std::less<>>;

    FakeSystem() : guard_(make(vars_, clock_, account_home_)) {}

    void set(const std::string& name, const std::string& value) { (*vars_)[name] = value; }
    void unset(const std::string& name) { vars_->erase(name); }
    void clear() { vars_->clear(); }
    void set_clock(sys::Clock::time_point t) { *clock_ = t; }
    // The home folder of the account, used when HOME is not set; none by default.
    void set_account_home(std::optional<std::string> home) { *account_home_ = std::move(home); }

  private:
    static sys::Overrides make(std::shared_ptr<Vars> vars, std::shared_ptr<sys::Clock::time_point> clock,
                               std::shared_ptr<std::optional<std::string>> account_home) {
        sys::Overrides o;
        o.env = [vars](std::string_view name) -> std::optional<std::string> {
            auto it = vars->find(name);
            if (it == vars->end()) return std::nullopt;
            return it->second;
        };
        o.clock = [clock] { return *clock; };
        o.account_home = [account_home] { return *account_home; };
        return o;
    }
    std::shared_ptr<Vars> vars_ = std::make_shared<Vars>();
    std::shared_ptr<sys::Clock::time_point> clock_ =
        std::make_shared<sys::Clock::time_point>(sys::Clock::now());
    std::shared_ptr<std::optional<std::string>> account_home_ =
        std::make_shared<std::optional<std::string>>();
    sys::ScopedOverrides guard_;
};
