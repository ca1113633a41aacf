#pragma once
// The --max-memory option: the memory budget of the objects' outputs (host/base/memory_budget.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace tressor {

// "4G", "512M", "64k", "1T" (powers of 1024, either case, an optional "iB" or "B" after the
// letter) or a number of bytes; at least 1 byte. Nothing for anything else, overflow included.
std::optional<uint64_t> ParseMemorySize(std::string_view text);

// Adds --max-memory SIZE to a command; the size is checked as it is parsed.
void AddMaxMemoryOption(CLI::App& command, std::string& size);

// Sets the host's memory budget from the option's value; an empty value keeps the default
// (half of the physical memory).
void ApplyMaxMemory(const std::string& size);

// In one of `workers` worker processes: the process's share of the budget it was forked with,
// 1/workers of it (at least a byte), so that the workers together stay within that budget.
void TakeMemoryShare(unsigned workers);

}  // namespace tressor
