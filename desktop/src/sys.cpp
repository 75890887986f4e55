#include "sys.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace sys {

namespace {

std::mutex g_lock;
std::shared_ptr<const Overrides> g_overrides;

std::shared_ptr<const Overrides> current() {
  std::lock_guard guard(g_lock);
  return g_overrides;
}

}  // namespace

std::optional<std::string> env(std::string_view name) {
  if (auto o = current(); o && o->env) return o->env(name);
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Clock::time_point now() {
  if (auto o = current(); o && o->clock) return o->clock();
  return Clock::now();
}

ScopedOverrides::ScopedOverrides(Overrides overrides) {
  std::lock_guard guard(g_lock);
  g_overrides = std::make_shared<const Overrides>(std::move(overrides));
}

ScopedOverrides::~ScopedOverrides() {
  std::lock_guard guard(g_lock);
  g_overrides.reset();
}

}  // namespace sys
