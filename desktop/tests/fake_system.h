#pragma once
// Replaces the environment and the wall clock for one test, and on request the program starts.
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sys.h"

class FakeSystem {
  public:
    using Vars = std::map<std::string, std::string, std::less<>>;
    using Calls = std::vector<std::vector<std::string>>;

    FakeSystem() { guard_.emplace(make(vars_, clock_, account_home_, nullptr)); }

    void set(const std::string& name, const std::string& value) { (*vars_)[name] = value; }
    void unset(const std::string& name) { vars_->erase(name); }
    void clear() { vars_->clear(); }
    void set_clock(sys::Clock::time_point t) { *clock_ = t; }
    // The home folder of the account, used when HOME is not set; none by default.
    void set_account_home(std::optional<std::string> home) { *account_home_ = std::move(home); }
    // From now on no program starts: each start is recorded (the program, then its arguments)
    // and succeeds.
    const Calls& record_program_starts() {
        guard_.reset();
        guard_.emplace(make(vars_, clock_, account_home_, started_));
        return *started_;
    }

  private:
    static sys::Overrides make(std::shared_ptr<Vars> vars, std::shared_ptr<sys::Clock::time_point> clock,
                               std::shared_ptr<std::optional<std::string>> account_home,
                               std::shared_ptr<Calls> started) {
        sys::Overrides o;
        o.env = [vars](std::string_view name) -> std::optional<std::string> {
            auto it = vars->find(name);
            if (it == vars->end()) return std::nullopt;
            return it->second;
        };
        o.clock = [clock] { return *clock; };
        o.account_home = [account_home] { return *account_home; };
        if (started)
            o.start_program =
                [started](const std::string& program,
                          const std::vector<std::string>& args) -> std::expected<void, std::string> {
                started->push_back({program});
                started->back().insert(started->back().end(), args.begin(), args.end());
                return {};
            };
        return o;
    }
    std::shared_ptr<Vars> vars_ = std::make_shared<Vars>();
    std::shared_ptr<sys::Clock::time_point> clock_ =
        std::make_shared<sys::Clock::time_point>(sys::Clock::now());
    std::shared_ptr<std::optional<std::string>> account_home_ =
        std::make_shared<std::optional<std::string>>();
    std::shared_ptr<Calls> started_ = std::make_shared<Calls>();
    std::optional<sys::ScopedOverrides> guard_;
};
