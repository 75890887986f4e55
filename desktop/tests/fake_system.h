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

  FakeSystem() : guard_(make(vars_, clock_)) {}

  void set(const std::string& name, const std::string& value) { (*vars_)[name] = value; }
  void unset(const std::string& name) { vars_->erase(name); }
  void clear() { vars_->clear(); }
  void set_clock(sys::Clock::time_point t) { *clock_ = t; }

 private:
  static sys::Overrides make(std::shared_ptr<Vars> vars,
                             std::shared_ptr<sys::Clock::time_point> clock) {
    sys::Overrides o;
    o.env = [vars](std::string_view name) -> std::optional<std::string> {
      auto it = vars->find(name);
      if (it == vars->end()) return std::nullopt;
      return it->second;
    };
    o.clock = [clock] { return *clock; };
    return o;
  }
  std::shared_ptr<Vars> vars_ = std::make_shared<Vars>();
  std::shared_ptr<sys::Clock::time_point> clock_ =
      std::make_shared<sys::Clock::time_point>(sys::Clock::now());
  sys::ScopedOverrides guard_;
};
